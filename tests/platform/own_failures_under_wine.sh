#!/usr/bin/env bash
# Runs each case of own_failures_tests (test_own_failures.cpp), each of
# which fails by its own fault, as the Windows phase runs the tree's cases:
# through the phase's runner (scripts/windows_tests.py), CTest and the
# tree's wine, with the command the build gives each GoogleTest case. Every
# case must fail, and run once: none is wine's failure, and none may read
# as passed. The log must hold each case's lines in the order written: a
# line written at the program's exit, to standard error, after GoogleTest's
# closing lines and not glued into one of them.
#
#   own_failures_under_wine.sh RUNNER PROGRAM EMULATOR...
set -uo pipefail
runner=$1 program=$2
shift 2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cases=(FailedCheck FailedCheckThenStackOverflow StackOverflow OwnMessageAtExit LongOutputThenCrashAtExit)
arguments() { printf ' [==[%s]==]' "$@"; }
for case in "${cases[@]}"; do
  echo "add_test($(arguments "own.$case" "$@" "$program" "--gtest_filter=OwnFailure.$case" \
    --gtest_also_run_disabled_tests))"
done >"$work/CTestTestfile.cmake"

out=$(cd "$work" && python3 "$runner" "$work" --test-dir "$work" -j "${#cases[@]}" \
  --output-junit "$work/report.xml" 2>&1)
[ $? -ne 0 ] || fail "a run of cases that all fail by their own fault passed: $out"
! grep -q '^== Run again' <<<"$out" || fail "the runner ran again a failure of a case's own: $out"

log="$work/Testing/Temporary/LastTest.log"
# The lines a case printed in its one run, as CTest's log holds them.
printed() {  # case
  awk -v test="own.$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name) }
    $0 == "<end of output>" { inside = 0 }
    inside && name == test { print }
    $0 == "Output:" { inside = 1 }' "$log"
}
for case in "${cases[@]}"; do
  runs=$(grep -c "^[0-9]*/[0-9]* Test: own\.$case\$" "$log")
  [ "$runs" = 1 ] || fail "the case $case ran $runs times: $out"
  status=$(python3 -c 'import sys, xml.etree.ElementTree as ET
print(" ".join(c.get("status") for c in ET.parse(sys.argv[1]).getroot().iter("testcase") if c.get("name") == sys.argv[2]))' \
    "$work/report.xml" "own.$case")
  [ "$status" = fail ] || fail "the JUnit report says of the case $case: '$status'"
done

# After GoogleTest's closing line, in its own line: what each case wrote as
# its program ended.
after_passed() {  # case, the line that must follow "[  PASSED  ]"
  printed "$1" | sed -n '/^\[  PASSED  \] 1 test\.$/,$p' | grep -qx -- "$2" ||
    fail "the log of the case $1 does not hold its closing lines and then '$2': $(printed "$1" | tail -n 5)"
}
after_passed OwnMessageAtExit "own_failures: a message of the case's own at its exit"
after_passed LongOutputThenCrashAtExit "wine: Unhandled page fault on write access to 0000000000000000 at address [0-9A-F]* (thread [0-9a-f]*), starting debugger\.\.\."
[ "$failures" -eq 0 ] || exit 1
echo "each of ${#cases[@]} cases that fail by their own fault failed, and ran once"
