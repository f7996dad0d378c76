#!/usr/bin/env python3
"""Which failures of the Windows tree's cases windows_tests.py runs again:
wine's own, told by the message wine or the system's loader prints for
them, and read from CTest's own results (standard library only)."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import retried_tests  # noqa: E402
import windows_tests  # noqa: E402

UNDER_WINE = ('"/tree/cmake/run-gtest.sh" "/usr/bin/bash" "/tree/cmake/wine.sh" "run" '
              '"/tree/build-windows/wineprefix" "/usr/bin/wine" "t.exe" "--gtest_filter=A.B"')
PASSING = ["Running main() from gtest_main.cc", "[==========] Running 1 test from 1 test suite.",
           "[ RUN      ] A.B", "[       OK ] A.B (0 ms)", "[==========] 1 test from 1 test suite ran. (0 ms total)",
           "[  PASSED  ] 1 test."]
FAILED_CHECK = ["t.cpp:3: Failure", "Expected equality of these values:", "[  FAILED  ] A.B (0 ms)"]
CRASH = "wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140002788"
OVERFLOW = "0288:err:virtual:virtual_setup_exception stack overflow 1808 bytes addr 0x1700312a2 stack 0x208f0"
START = "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"
EXIT = "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!"
NOT_PASSED = ('run-gtest.sh: the program ended with the status 0, but GoogleTest did not say that the case passed'
              ' (its closing "[  PASSED  ]" line is missing, or a "[  FAILED  ]" line is there): the case failed')


class WineFailure(unittest.TestCase):
    def test_cases(self):
        start = "wine failed to start it or a program it starts"
        after = "the system's loader failed in its exit, after its whole passing output"
        cases = [
            ("wine's start error alone", UNDER_WINE, [START, ""], start),
            ("wine's start error in another process's number", UNDER_WINE, [START.replace("0024:", "")], start),
            ("wine could not start a program the case starts", UNDER_WINE, [START] + PASSING[:3] + FAILED_CHECK,
             start),
            ("whole passing output, then the loader", UNDER_WINE, PASSING + [EXIT], after),
            # Wine's or the loader's message is what counts, never its channel
            # or a mere absence of the case's own lines.
            ("a stack overflow: wine's channel, not its start error", UNDER_WINE, PASSING[:3] + [OVERFLOW], None),
            ("a failed check, then a stack overflow", UNDER_WINE, PASSING[:3] + FAILED_CHECK[:2] + [OVERFLOW, NOT_PASSED],
             None),
            ("nothing printed", UNDER_WINE, [], None),
            ("wine could not open the program", UNDER_WINE, ['wine: failed to open "t.exe": c0000135'], None),
            ("whole passing output, nothing after", UNDER_WINE, PASSING, None),
            # The case's own, wherever it lands.
            ("a crash before anything of its own", UNDER_WINE, [CRASH], None),
            ("a crash after the passing output", UNDER_WINE, PASSING + [CRASH], None),
            ("a crash inside the case", UNDER_WINE, PASSING[:3] + [CRASH], None),
            ("a crash beside wine's start error", UNDER_WINE, [START] + PASSING[:3] + [CRASH], None),
            ("a stack overflow beside wine's start error", UNDER_WINE, [START] + PASSING[:3] + [OVERFLOW], None),
            ("a failed check", UNDER_WINE, PASSING[:3] + FAILED_CHECK, None),
            ("passed, then a failure of its own", UNDER_WINE, PASSING + ["[  FAILED  ] 1 test"], None),
            ("its own line after its passing output", UNDER_WINE, PASSING + ["leaked 3 handles"], None),
            ("its own line, then the loader", UNDER_WINE, PASSING + ["leaked 3 handles", EXIT], None),
            ("the loader before the passing output", UNDER_WINE, [EXIT] + PASSING, None),
            ("the loader glued into a line of the output", UNDER_WINE, PASSING[:3] + ["line 0378 o" + EXIT], None),
            ("GoogleTest never said it passed", UNDER_WINE, PASSING[:3] + [NOT_PASSED], None),
            ("a part of its output only", UNDER_WINE, PASSING[:3], None),
            ("not under wine", '"/usr/bin/cmake" "-P" "CheckExports.cmake"', [START], None),
        ]
        for what, command, output, expected in cases:
            with self.subTest(what):
                run = retried_tests.Run("t.A.B", False, command, output)
                self.assertEqual(windows_tests.wine_failure(run), expected)

    def test_a_passed_run_is_no_failure(self):
        self.assertIsNone(windows_tests.wine_failure(retried_tests.Run("t.A.B", True, UNDER_WINE, [START])))


def log_run(name, result, output):
    """One run of a test as LastTest.log holds it."""
    rule = "-" * 58
    return (f"1/9 Testing: {name}\n1/9 Test: {name}\nCommand: {UNDER_WINE}\nDirectory: /tree\n"
            f"Output:\n{rule}\n" + "".join(line + "\n" for line in output) +
            f"<end of output>\nTest time =   0.10 sec\n{rule}\nTest {result}.\n{rule}\n\n")


class FromCTestsResults(unittest.TestCase):
    """What failed comes from CTest's JUnit report, what each printed from its
    log; a test that CTest did not run but skip is a failure of the run."""

    def report(self, cases):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "report.xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="t" tests="%d">\n%s</testsuite>\n'
                    % (len(cases), "".join(cases)))
        return windows_tests.results(path)

    def test_cases(self):
        wine = '<testcase name="t.Wine.Start" status="fail"><failure message=""/></testcase>\n'
        own = '<testcase name="t.Own.Check" status="fail"><failure message=""/></testcase>\n'
        passed = '<testcase name="t.A.Passed" status="run"/>\n'
        skipped = ('<testcase name="t.A.Skipped" status="notrun">'
                   '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/></testcase>\n')
        not_run = ('<testcase name="t.A.NotRun" status="notrun">'
                   '<skipped message="Fixture dependency failed"/></testcase>\n')
        log = (log_run("t.Wine.Start", "Failed", [START]) + log_run("t.Own.Check", "Failed", PASSING[:3] + FAILED_CHECK)
               + log_run("t.A.Passed", "Passed", PASSING))
        again = {"t.Wine.Start": "wine failed to start it or a program it starts"}
        cases = [
            ("wine's failure alone", [wine, passed, skipped], (again, True)),
            ("beside a failure of the case's own", [wine, own, passed], (again, False)),
            ("beside a test that CTest did not run", [wine, not_run], (again, False)),
            ("no output in the log", ['<testcase name="t.Gone" status="fail"/>\n'], ({}, False)),
        ]
        for what, report, expected in cases:
            with self.subTest(what):
                self.assertEqual(windows_tests.to_run_again(self.report(report), log), expected)

    def test_a_report_that_cannot_be_read(self):
        self.assertIsNone(windows_tests.results(os.path.join(ROOT, "no-such-report.xml")))


class Arguments(unittest.TestCase):
    def test_junit_report(self):
        self.assertEqual(windows_tests.with_junit(["--preset", "windows"], "/r.xml"),
                         ["--preset", "windows", "--output-junit", "/r.xml"])
        self.assertEqual(windows_tests.with_junit(["--output-junit", "a.xml", "-j", "8"], "/r.xml"),
                         ["--output-junit", "/r.xml", "-j", "8"])
        self.assertEqual(windows_tests.junit_asked(["--output-junit", "a.xml"], "/tree"), "/tree/a.xml")
        self.assertEqual(windows_tests.junit_asked(["--output-junit", "/r/a.xml"], "/tree"), "/r/a.xml")
        self.assertIsNone(windows_tests.junit_asked(["--preset", "windows"], "/tree"))

    def test_pattern_matches_the_names_alone(self):
        self.assertEqual(windows_tests.pattern(["t.A/C.D/0", "t.A.B"]), r"^(t\.A\.B|t\.A/C\.D/0)$")


if __name__ == "__main__":
    unittest.main()
