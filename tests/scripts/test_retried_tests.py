#!/usr/bin/env python3
"""The list of tests that passed only when CTest ran them again, read from
logs laid out as CTest writes them (standard library only)."""

import os
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import retried_tests  # noqa: E402


def run(index, name, result, output=""):
    """One run of a test as LastTest.log holds it."""
    rule = "-" * 58
    return (
        f"{index}/9 Testing: {name}\n{index}/9 Test: {name}\n"
        f'Command: "/bin/{name}"\nDirectory: /tree\n"{name}" start time: Dec 15 08:31 UTC\n'
        f"Output:\n{rule}\n{output}<end of output>\nTest time =   0.10 sec\n{rule}\n"
        f'Test {result}.\n"{name}" end time: Dec 15 08:31 UTC\n{rule}\n\n'
    )


class RetriedTests(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("passed at once", [run(1, "a", "Passed")], []),
            ("failed, then passed", [run(1, "a", "Failed"), run(1, "a", "Passed")], ["a"]),
            ("failed every time", [run(1, "a", "Failed"), run(1, "a", "Failed")], []),
            # Parallel runs interleave: another test's runs between the two.
            ("runs of others between",
             [run(1, "a", "Failed"), run(2, "b", "Passed"), run(3, "c", "Failed"),
              run(1, "a", "Passed"), run(3, "c", "Passed")], ["a", "c"]),
            # What a test prints is not the log's: a failed test that printed
            # a passing run of another test is not that test passing.
            ("output that looks like a run",
             [run(2, "b", "Failed"), run(1, "a", "Failed", output="1/9 Test: b\nTest Passed.\n"),
              run(1, "a", "Failed")], []),
            ("empty log", [], []),
        ]
        for what, runs, expected in cases:
            with self.subTest(what):
                text = "Start testing: Dec 15 08:31 UTC\n" + "-" * 58 + "\n" + "".join(runs)
                self.assertEqual(retried_tests.retried(text.splitlines(True)), expected)


if __name__ == "__main__":
    unittest.main()
