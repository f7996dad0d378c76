#!/usr/bin/env python3
"""Runs the Windows tree's tests with CTest, and runs once more the cases
that wine failed on its own.

    windows_tests.py TREE CTEST_ARGUMENTS...

runs ctest with the arguments in the current folder; TREE is the tree they
select, where CTest writes Testing/Temporary/LastTest.log. Which tests
failed comes from CTest's own results, its JUnit report (the one asked for
in the arguments, else one of this script's), and what each printed and
its command from that log: never from CTest's console text, which a
terminal colours.

Under the load of a whole run, wine now and then fails a program by
itself. A case under wine runs once more, in a second ctest run, only when
its output holds a message that wine or the system's loader prints for a
failure of its own, one of the forms seen in whole runs (WINE_FAILURES),
matched by the message itself. Anything else is the case's own and fails
the run at once, never run again, since run again it could pass and hide
a fault: a failed check, a crash report, a stack overflow, a case that
GoogleTest never said passed, anything of the case's own after its
passing output, and a failure with none of those messages, a timeout or
a silent one. So are all of them when more than MOST_AT_ONCE cases failed
so at once: wine itself then looks broken, and the run fails saying so.

The second run is given exactly those cases; it fails when it runs fewer.
It writes the JUnit report, if one is asked for, of the cases it runs, in
place of their first run's. Afterwards LastTest.log holds the first run's
log and then the second's, so that a case run again keeps its first output
and result, and retried_tests.py lists those that passed only then. Exits
0 when every test passed, at once or when run again; otherwise with the
first run's status.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The tree's Python writes no bytecode beside the sources.
sys.dont_write_bytecode = True
import retried_tests  # noqa: E402

# A failure of wine's own: the message that names it, why the case runs
# again, and whether the message must follow the case's whole passing
# output, as the only lines after it. (developing.md names each form.)
WineFailure = collections.namedtuple("WineFailure", "message why after_passing")
WINE_FAILURES = [
    # Wine could not set up a new process's memory: that process, the case's
    # program or one the case starts (the checker's tests start the
    # checker, which starts a child per file), never ran a line of its own.
    WineFailure(re.compile(r"virtual_alloc_first_teb wine: failed to map the shared user data"),
                "wine failed to start it or a program it starts", False),
    # The system's loader failed in the program's exit, after GoogleTest had
    # said that the case passed.
    WineFailure(re.compile(r"^Inconsistency detected by ld\.so: dl-fini\.c: "),
                "the system's loader failed in its exit, after its whole passing output", True),
]
# What no failure of wine's can excuse: the case's own crash or stack
# overflow, wherever in its output it lands.
CASE_OWN = re.compile(r"^wine: Unhandled |^Unhandled exception|stack overflow")
PASSED = re.compile(r"^\[  PASSED  \] ")
FAILED = re.compile(r"^\[  FAILED  \] ")
# More cases than this failed by wine at once: wine itself looks broken.
MOST_AT_ONCE = 10


def wine_failure(run):
    """Why wine failed the run on its own, or None when the failure is the
    case's own (or the run was no program under wine)."""
    if run.passed or "wine.sh" not in run.command:
        return None
    lines = [line for line in run.output if line.strip()]
    if any(CASE_OWN.search(line) for line in lines):
        return None
    # The lines after the whole passing output, if the output is one.
    passed = [i for i, line in enumerate(lines) if PASSED.match(line)]
    whole = passed and not any(FAILED.match(line) for line in lines)
    after = lines[passed[-1] + 1:] if whole else []
    for failure in WINE_FAILURES:
        if failure.after_passing:
            if after and all(failure.message.search(line) for line in after):
                return failure.why
        elif any(failure.message.search(line) for line in lines):
            return failure.why
    return None


def results(junit):
    """Each test of a CTest JUnit report: its name and its status ("run",
    "fail", "notrun", "disabled"), with CTest's message for one not run
    (SKIP_... for a skip). None when the report cannot be read."""
    try:
        cases = ET.parse(junit).getroot().iter("testcase")
    except (OSError, ET.ParseError):
        return None
    found = {}
    for case in cases:
        skipped = case.find("skipped")
        found[case.get("name")] = (case.get("status"), "" if skipped is None else skipped.get("message") or "")
    return found


def to_run_again(tests, log):
    """The failed tests that wine failed on its own, each with why, and
    whether every test that did not pass is one of them."""
    last = {run.name: run for run in retried_tests.runs(log.splitlines(True))}
    again, others = {}, 0
    for name, (status, message) in tests.items():
        if status == "fail":
            why = wine_failure(last[name]) if name in last else None
            if why:
                again[name] = why
            else:
                others += 1
        elif status == "notrun" and not message.startswith("SKIP_"):
            others += 1
    return again, others == 0


def ctest(arguments):
    sys.stdout.flush()
    return subprocess.call(["ctest"] + arguments)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def junit_asked(arguments, tree):
    """Where the arguments ask CTest to write its JUnit report (a relative
    path is the tree's), or None."""
    for i, argument in enumerate(arguments[:-1]):
        if argument == "--output-junit":
            return os.path.abspath(os.path.join(tree, arguments[i + 1]))
    return None


def with_junit(arguments, path):
    """The arguments with the JUnit report at this path, in place of the one
    they ask for, if any."""
    arguments = list(arguments)
    for i, argument in enumerate(arguments[:-1]):
        if argument == "--output-junit":
            arguments[i + 1] = path
            return arguments
    return arguments + ["--output-junit", path]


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


def plural(count, one, many):
    return "%d %s" % (count, one if count == 1 else many)


def run_again(arguments, again, junit, log_path, first_log):
    """Runs these tests once more; True when each ran and passed."""
    print("== Run again: %s that wine failed on its own (a failure of the case's own"
          " is never run again)" % plural(len(again), "test", "tests"))
    for name in sorted(again):
        print("  %s: %s" % (name, again[name]))
    status = ctest(arguments + ["--no-tests=error", "-R", pattern(again)])
    second_log = read(log_path)
    with open(log_path, "w", encoding="utf-8") as log:
        log.write(first_log + second_log)
    ran = results(junit) or {}
    missing = sorted(name for name in again if ran.get(name, ("",))[0] not in ("run", "fail"))
    if missing:
        print("== The second run ran %d of the %s it was given; not run: %s"
              % (len(again) - len(missing), plural(len(again), "test", "tests"), ", ".join(missing)))
        return False
    return status == 0


def main(argv):
    if len(argv) < 1:
        sys.exit("usage: windows_tests.py TREE CTEST_ARGUMENTS...")
    tree, arguments = argv[0], argv[1:]
    log_path = os.path.join(tree, "Testing", "Temporary", "LastTest.log")
    asked = junit_asked(arguments, tree)
    with tempfile.TemporaryDirectory() as folder:
        first_junit = asked or os.path.join(folder, "first.xml")
        status = ctest(with_junit(arguments, first_junit))
        if status == 0:
            return 0
        tests = results(first_junit)
        if tests is None:
            print("== CTest wrote no report of its tests: none is run again")
            return status
        first_log = read(log_path)
        again, all_wine = to_run_again(tests, first_log)
        if not again:
            return status
        if len(again) > MOST_AT_ONCE:
            print("== Not run again: %s that wine failed on its own at once, more than %d: wine looks broken"
                  % (plural(len(again), "test", "tests"), MOST_AT_ONCE))
            return status
        again_junit = os.path.join(folder, "again.xml")
        passed_again = run_again(with_junit(arguments, again_junit), again, again_junit, log_path, first_log)
        if asked:
            merge_junit(asked, again_junit)
    return 0 if all_wine and passed_again else status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
