#!/usr/bin/env python3
"""Lists the tests that CTest runs skipped, from their JUnit reports.

    skipped_tests.py REPORT...

One line per skipped test, "<test>\t<why>": why is the line a GoogleTest
case printed after "<file>:<line>: Skipped" (its GTEST_SKIP text), or what
CTest says when the test printed none. A report that is missing or cannot be
read lists nothing: the run that should have written it failed, and says so.
"""
import sys
import xml.etree.ElementTree as ET


def why_skipped(case, skipped):
    lines = (case.findtext("system-out") or "").splitlines()
    for here, after in zip(lines, lines[1:]):
        if here.endswith(": Skipped") and after.strip():
            return after.strip()
    return skipped.get("message") or "no reason given"


def main(reports):
    for report in reports:
        try:
            cases = ET.parse(report).getroot().iter("testcase")
        except (OSError, ET.ParseError):
            continue
        for case in cases:
            skipped = case.find("skipped")
            if skipped is not None:
                print("%s\t%s" % (case.get("name"), why_skipped(case, skipped)))


if __name__ == "__main__":
    main(sys.argv[1:])
