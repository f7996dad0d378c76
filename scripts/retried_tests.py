#!/usr/bin/env python3
"""Lists the tests that failed and then passed when they ran again.

    retried_tests.py LOG...

LOG is a tree's Testing/Temporary/LastTest.log, where CTest writes every
run of every test; windows_tests.py leaves there the first run of a case it
runs again before the second. One line per test that passed only on a later
run. A log that is missing or cannot be read lists nothing. What a test
printed (between "Output:" and "<end of output>") is not read as the log's
own lines, so a test that prints "Test Passed." cannot pass for another.
"""
import collections
import re
import sys

TEST = re.compile(r"^\d+/\d+ Test: (.+)$")
COMMAND = re.compile(r"^Command: (.*)$")
RESULT = re.compile(r"^Test (\w+)\.$")

# One run of a test: its name, whether it passed, its command line as the
# log gives it, and the lines it printed.
Run = collections.namedtuple("Run", "name passed command output")


def runs(lines):
    """Every run the log holds, in its order."""
    name, command, output, in_output = None, "", [], False
    for line in lines:
        line = line.rstrip("\r\n")
        if in_output:
            in_output = line != "<end of output>"
            if in_output:
                output.append(line)
            continue
        if line == "Output:":
            in_output = True
            continue
        test = TEST.match(line)
        if test:
            name, command, output = test.group(1), "", []
            continue
        given = COMMAND.match(line)
        if given and name is not None:
            command = given.group(1)
            continue
        result = RESULT.match(line)
        if result and name is not None:
            # The output begins with CTest's rule of dashes.
            yield Run(name, result.group(1) == "Passed", command, output[1:])
            name = None


def retried(lines):
    failed, passed_later = set(), []
    for run in runs(lines):
        if not run.passed:
            failed.add(run.name)
        elif run.name in failed and run.name not in passed_later:
            passed_later.append(run.name)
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
