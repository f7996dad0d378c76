#!/usr/bin/env bash
# Runs a Windows program that crashes under the tree's wine (the emulator
# given), that many times: every run must end with a non-zero status, with
# wine's report of the crash on standard error. (With wine's crash debugger
# taking the program over, a crash ended with the status 0 in about one run
# of three.)
#
#   crash_under_wine.sh RUNS EMULATOR... PROGRAM [ARGUMENTS...]
set -uo pipefail
runs=$1
shift
failures=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for ((run = 1; run <= runs; run++)); do
  "$@" >/dev/null 2>"$err"
  status=$?
  if [ "$status" -eq 0 ]; then
    echo "FAIL: run $run of the crashing program ended with the status 0"
    failures=$((failures + 1))
  elif ! grep -q '^wine: Unhandled page fault' "$err"; then
    echo "FAIL: run $run (status $status) gave no report of the crash: $(cat "$err")"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "each of $runs runs of the crashing program ended with a non-zero status and its report"
