#!/usr/bin/env python3
"""Which failures of the Windows tree's cases windows_tests.py runs again:
wine's own, told from what a case printed (standard library only)."""

import os
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import retried_tests  # noqa: E402
import windows_tests  # noqa: E402

UNDER_WINE = '"/usr/bin/bash" "/tree/cmake/wine.sh" "run" "/tree/build-windows/wineprefix" "/usr/bin/wine" "t.exe"'
PASSING = ["Running main() from gtest_main.cc", "[==========] Running 1 test from 1 test suite.",
           "[ RUN      ] A.B", "[       OK ] A.B (0 ms)", "[==========] 1 test from 1 test suite ran. (0 ms total)",
           "[  PASSED  ] 1 test."]
CRASH = "wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140002788"
START = "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"
EXIT = "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!"


class WineFailure(unittest.TestCase):
    def test_cases(self):
        before = "it failed before it printed anything of its own"
        after = "it failed after its whole passing output"
        cases = [
            ("nothing printed", UNDER_WINE, [], before),
            ("wine's start error alone", UNDER_WINE, [START, ""], before),
            ("wine could not open the program", UNDER_WINE, ['wine: failed to open "t.exe": c0000135'], before),
            ("whole passing output, then the loader", UNDER_WINE, PASSING + [EXIT], after),
            ("whole passing output, nothing after", UNDER_WINE, PASSING, after),
            ("a crash before anything of its own", UNDER_WINE, [CRASH], None),
            ("a crash after the passing output", UNDER_WINE, PASSING + [CRASH], None),
            ("a crash inside the case", UNDER_WINE, PASSING[:3] + [CRASH], None),
            ("an assertion", UNDER_WINE, PASSING[:3] + ["t.cpp:3: Failure", "[  FAILED  ] A.B (0 ms)"], None),
            ("passed, then a failure of its own", UNDER_WINE, PASSING + ["[  FAILED  ] 1 test"], None),
            ("the program's own line after its passing output", UNDER_WINE, PASSING + ["leaked 3 handles"], None),
            ("wine could not start a program the case starts", UNDER_WINE,
             [START] + PASSING[:3] + ["t.cpp:3: Failure", "[  FAILED  ] A.B (0 ms)"],
             "wine failed to start a program that it starts"),
            ("a crash beside wine's start error", UNDER_WINE, [START] + PASSING[:3] + [CRASH], None),
            ("a part of its output only", UNDER_WINE, PASSING[:3], None),
            ("not under wine", '"/usr/bin/cmake" "-P" "CheckExports.cmake"', [], None),
        ]
        for what, command, output, expected in cases:
            with self.subTest(what):
                run = retried_tests.Run("t.A.B", False, command, output)
                self.assertEqual(windows_tests.wine_failure(run), expected)

    def test_a_passed_run_is_no_failure(self):
        self.assertIsNone(windows_tests.wine_failure(retried_tests.Run("t.A.B", True, UNDER_WINE, [])))


class FailedTests(unittest.TestCase):
    def test_closing_list(self):
        console = ("50% tests passed, 3 tests failed out of 6\n\nTotal Test time (real) =   1.01 sec\n\n"
                   "The following tests FAILED:\n\t  1 - t.A.B (Failed)\n\t  3 - t.A/C.D/0 (Timeout)\n"
                   "\t  4 - t.E.F (SEGFAULT)\nErrors while running CTest\n")
        self.assertEqual(windows_tests.failed_tests(console),
                         {"t.A.B": "Failed", "t.A/C.D/0": "Timeout", "t.E.F": "SEGFAULT"})
        self.assertEqual(windows_tests.failed_tests("100% tests passed\n"), {})

    def test_pattern_matches_the_names_alone(self):
        self.assertEqual(windows_tests.pattern(["t.A/C.D/0", "t.A.B"]), r"^(t\.A\.B|t\.A/C\.D/0)$")


if __name__ == "__main__":
    unittest.main()
