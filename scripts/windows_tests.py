#!/usr/bin/env python3
"""Runs the Windows tree's tests with CTest, and runs once more the cases
that wine failed on its own.

    windows_tests.py TREE CTEST_ARGUMENTS...

runs ctest with the arguments in the current folder; TREE is the tree they
select, where CTest writes Testing/Temporary/LastTest.log. Under the load of
a whole run, wine now and then fails a program by itself, in the ways seen:
it fails to start it, and the case ends before it printed anything of its
own (at most wine's own lines: "err:virtual:virtual_alloc_first_teb wine:
failed to map the shared user data: c0000018", status 1); it fails to start
a program that the case starts (the checker's tests start the checker,
which starts a child per file), and the case fails by what it then checks,
with that same error of wine's in its output; or it fails in the program's
exit after the case printed its whole passing output ("Inconsistency
detected by ld.so: dl-fini.c: ...", status 127). A case under wine that
failed any of these ways runs once more, in a second ctest run, which also
writes the JUnit report, if one is asked for, of the cases it runs. Any
other failure of a case (an assertion, GoogleTest's "[  FAILED  ]", a crash
report) and a case that ran out of time fails the run and is never run
again: run again, it could pass and hide a fault.

Afterwards LastTest.log holds the first run's log and then the second's, so
that a case run again keeps its first output and result, and
retried_tests.py lists those that passed only then. Exits 0 when every
test passed, at once or when run again; otherwise with the first run's
status.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The tree's Python writes no bytecode beside the sources.
sys.dont_write_bytecode = True
import retried_tests  # noqa: E402

# A line of wine's own (its debug channels' lines, "wine: ..." on a failed
# start) or of the system's loader, never the program's.
WINE_LINE = re.compile(r"^([0-9a-f]+:)?(err|warn|fixme|trace):|^wine: |^Inconsistency detected by ld\.so")
# Wine's error when it could not set up a new process's memory: that
# process, the case's program or one the case starts, never ran a line of
# its own. (A whole Windows run with every error channel of wine on printed
# no such line, nor any other error.)
START_FAILED = re.compile(r"^([0-9a-f]+:)?err:virtual:")
# Wine's report of a program that crashed: the program's own failure.
CRASH = re.compile(r"^wine: Unhandled |^Unhandled exception")
PASSED = re.compile(r"^\[  PASSED  \] ")
FAILED = re.compile(r"^\[  FAILED  \] ")
# A failed test in CTest's closing list, with CTest's reason.
FAILED_TEST = re.compile(r"^\s+\d+ - (.+) \(([^()]*)\)$")


def wine_failure(run):
    """Why wine failed the run on its own, or None when the failure is the
    case's own (or the run was no program under wine)."""
    if run.passed or "wine.sh" not in run.command:
        return None
    lines = [line for line in run.output if line.strip()]
    if any(CRASH.match(line) for line in lines):
        return None
    if all(WINE_LINE.match(line) for line in lines):
        return "it failed before it printed anything of its own"
    if any(START_FAILED.match(line) for line in lines):
        return "wine failed to start a program that it starts"
    passed = [i for i, line in enumerate(lines) if PASSED.match(line)]
    if passed and not any(FAILED.match(line) for line in lines) and \
            all(WINE_LINE.match(line) for line in lines[passed[-1] + 1:]):
        return "it failed after its whole passing output"
    return None


def failed_tests(console):
    """The tests that CTest's closing list names as failed, with its reason."""
    failed, listing = {}, False
    for line in console.splitlines():
        if line == "The following tests FAILED:":
            listing = True
        elif listing:
            test = FAILED_TEST.match(line)
            if not test:
                break
            failed[test.group(1)] = test.group(2)
    return failed


def to_run_again(log, console):
    """The failed tests that wine failed on its own, each with why, and
    whether every failed test is one of them."""
    failed = failed_tests(console)
    last = {run.name: run for run in retried_tests.runs(log.splitlines(True))}
    again = {}
    for name, reason in failed.items():
        why = wine_failure(last[name]) if name in last and reason != "Timeout" else None
        if why:
            again[name] = why
    return again, len(again) == len(failed)


def ctest(arguments):
    sys.stdout.flush()
    return subprocess.call(["ctest"] + arguments)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def junit_path(arguments):
    for i, argument in enumerate(arguments[:-1]):
        if argument == "--output-junit":
            return i + 1
    return None


def merge_junit(first, again):
    """The first report, each case of the second run in place of its first
    run."""
    try:
        tree = ET.parse(first)
        later = {case.get("name"): case for case in ET.parse(again).getroot().iter("testcase")}
    except (OSError, ET.ParseError):
        return
    suite = tree.getroot()
    for i, case in enumerate(list(suite)):
        if case.tag == "testcase" and case.get("name") in later:
            suite[i] = later[case.get("name")]
    suite.set("failures", str(sum(1 for case in suite.iter("testcase") if case.get("status") == "fail")))
    tree.write(first, encoding="UTF-8", xml_declaration=True)


def pattern(names):
    """A CTest regular expression that matches exactly these names."""
    return "^(%s)$" % "|".join(re.sub(r"([\\.^$|()\[\]*+?{}])", r"\\\1", name) for name in sorted(names))


def main(argv):
    if len(argv) < 1:
        sys.exit("usage: windows_tests.py TREE CTEST_ARGUMENTS...")
    tree, arguments = argv[0], argv[1:]
    log_path = os.path.join(tree, "Testing", "Temporary", "LastTest.log")
    with tempfile.TemporaryDirectory() as folder:
        console_path = os.path.join(folder, "console.log")
        status = ctest(arguments + ["--output-log", console_path])
        if status == 0:
            return 0
        first_log = read(log_path)
        again, all_wine = to_run_again(first_log, read(console_path))
        if not again:
            return status
        print("== Run again: %d test%s that wine failed on its own (a failure of the case's own"
              " is never run again)" % (len(again), "" if len(again) == 1 else "s"))
        for name in sorted(again):
            print("  %s: %s" % (name, again[name]))
        repeat = list(arguments)
        junit = junit_path(repeat)
        if junit is not None:
            first_junit = repeat[junit]
            repeat[junit] = os.path.join(folder, "again.xml")
        status_again = ctest(repeat + ["-R", pattern(again)])
        second_log = read(log_path)
        with open(log_path, "w", encoding="utf-8") as log:
            log.write(first_log + second_log)
        if junit is not None:
            merge_junit(first_junit, repeat[junit])
    return 0 if all_wine and status_again == 0 else status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
