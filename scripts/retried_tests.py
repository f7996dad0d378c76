#!/usr/bin/env python3
"""Lists the tests that failed and then passed when CTest ran them again.

    retried_tests.py LOG...

LOG is a tree's Testing/Temporary/LastTest.log, where CTest writes every
run of every test, a retry as a run of its own. One line per test that
passed only on a later run. A log that is missing or cannot be read lists
nothing. What a test printed (between "Output:" and "<end of output>") is
not read, so a test that prints "Test Passed." cannot pass for another.
"""
import re
import sys

TEST = re.compile(r"^\d+/\d+ Test: (.+)$")
RESULT = re.compile(r"^Test (\w+)\.$")


def runs(lines):
    """The (test, passed) of every run, in the order of the log."""
    name, in_output = None, False
    for line in lines:
        line = line.rstrip("\r\n")
        if in_output:
            in_output = line != "<end of output>"
            continue
        if line == "Output:":
            in_output = True
            continue
        test = TEST.match(line)
        if test:
            name = test.group(1)
            continue
        result = RESULT.match(line)
        if result and name is not None:
            yield name, result.group(1) == "Passed"
            name = None


def retried(lines):
    failed, passed_later = set(), []
    for name, passed in runs(lines):
        if not passed:
            failed.add(name)
        elif name in failed and name not in passed_later:
            passed_later.append(name)
    return passed_later


def main(logs):
    for log in logs:
        try:
            with open(log, encoding="utf-8", errors="replace") as f:
                names = retried(f)
        except OSError:
            continue
        for name in names:
            print(name)


if __name__ == "__main__":
    main(sys.argv[1:])
