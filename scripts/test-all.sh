#!/usr/bin/env bash
# Builds the Linux release, the sanitizer build and the Windows cross build,
# and runs every test: all of them natively, the unit tests under the address
# and undefined-behaviour sanitizers, and all of them under wine; then checks
# the source format. The builds treat warnings as errors. The last line is the
# verdict, whether everything passed or not.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The verdict comes from this trap, also when a step stops the run (installing,
# a build) and when a signal does (stop_on_signals: SIGINT, SIGTERM or SIGHUP
# ends the running job first); the test phases all run and are listed when
# they fail. A test that skipped did not show what it guards, so the verdict
# says how many skipped and why, and the list before it names them. A
# stopped run lists neither: it ends at once. Once the verdict begins, every
# build and test has ended: the script and the report scripts it runs ignore
# a stop (finishing), and the run exits by the verdict. The run's results
# and its jobs' temporary folders are in the run's own folder, removed at its
# end.
failed=()
start_run
results="$QV_RUN_TMP"
verdict() {
  local rc=$? skips="" retried="" notes list
  finishing
  if [ -z "$QV_STOPPED" ]; then
    list_skipped_tests
    list_retried_tests
  fi
  end_run
  if [ -n "$QV_STOPPED" ]; then
    failed+=("$QV_STOPPED")
  elif [ "$rc" -ne 0 ] && ((${#failed[@]} == 0)); then
    failed=("stopped with exit status $rc")
  fi
  notes="${skips}${skips:+${retried:+; }}${retried}"
  if ((${#failed[@]})); then
    list=$(printf ', %s' "${failed[@]}")
    echo "== Verdict: FAILED (${list:2}${notes:+; $notes})"
  elif [ -n "$skips" ]; then
    echo "== Verdict: PASSED (every build and test but ${notes})"
  elif [ -n "$retried" ]; then
    echo "== Verdict: PASSED (every build and test; ${notes})"
  else
    echo "== Verdict: PASSED (every build and test)"
  fi
}
trap verdict EXIT

# Runs one tree's tests, keeping their JUnit report for the list of skips and
# CTest's log of every run for the list of tests that passed only when run
# again (the JUnit report keeps only a test's last run).
test_phase() {  # title, preset, tree, what failed
  echo "== $1"
  rm -f "$ROOT/$3/Testing/Temporary/LastTest.log"
  doing "the $4" run_tests "$2" --output-junit "$results/$2.xml" || failed+=("$4")
  cp "$ROOT/$3/Testing/Temporary/LastTest.log" "$results/$2.log" 2>/dev/null || true
}

# What a report script (scripts/<script>) finds in each tree's results, a
# line each behind the tree's name and a tab.
tree_findings() {  # script, ending of the result files
  local preset lines=""
  for preset in linux asan windows; do
    [ -f "$results/$preset.$2" ] || continue
    lines+=$(python3 "$ROOT/scripts/$1" "$results/$preset.$2" | sed "s/^/$preset\t/") || true
    lines+=$'\n'
  done
  echo "$lines" | sed '/^$/d'
}

# Lists the skipped tests of every tree and sets skips to "N skipped tests:
# why (count), ...", or to nothing when none skipped.
list_skipped_tests() {
  local lines
  lines=$(tree_findings skipped_tests.py xml)
  [ -n "$lines" ] || return 0
  echo "== Skipped tests"
  echo "$lines" | awk -F '\t' '{ print "  " $1 ": " $2 ": " $3 }'
  skips=$(echo "$lines" | cut -f3 | sort | uniq -c | sort -rn |
    awk -v total="$(echo "$lines" | wc -l)" '
      { count = $1; sub(/^ *[0-9]+ /, ""); why = why sep $0 " (" count ")"; sep = ", " }
      END { printf "%d skipped test%s: %s", total, total == 1 ? "" : "s", why }')
}

# Lists the tests that failed and passed when run again, so that what wine
# failed is seen, and sets retried to "N tests passed only when run again
# ...", or to nothing. Only the Windows tree runs a test again, and only one
# that wine failed on its own, as a message of wine's or of the system's
# loader says: it failed to start it or a program it starts, or to end it
# (after the case's whole passing output); windows_tests.py says how it
# tells.
list_retried_tests() {
  local lines count
  lines=$(tree_findings retried_tests.py log)
  [ -n "$lines" ] || return 0
  echo "== Tests that wine failed on its own (at their start or exit), run again, then passed"
  echo "$lines" | awk -F '\t' '{ print "  " $1 ": " $2 }'
  count=$(echo "$lines" | wc -l)
  retried="$count test$([ "$count" = 1 ] || echo s) passed only when run again after wine failed"
  retried+=" $([ "$count" = 1 ] && echo it || echo them) on its own"
}

step "installing the packages a fresh machine lacks (scripts/install-deps.sh)" install_packages

step "the Linux release build (build/)" build_linux
step "the sanitizer build (build-asan/)" build_asan
step "the Windows build (build-windows/)" build_windows

test_phase "Linux release: all tests" linux build "Linux release tests"
test_phase "Sanitizers (address, undefined): unit tests" asan build-asan "sanitizer tests"
test_phase "Windows x64 under wine: all tests" windows build-windows "Windows tests under wine"
echo "== Source format (clang-format, scripts/check-format.sh)"
if ! doing "the source format check" job bash "$ROOT/scripts/check-format.sh" >"$results/format.txt" 2>&1; then
  format_report=$(cat "$results/format.txt")
  differing=$(echo "$format_report" | grep -o '^[^ :]*:[0-9]*:[0-9]*: error' | cut -d: -f1 | sort -u || true)
  if [ -n "$differing" ]; then echo "$differing" | sed 's/^/  differs: /'; else echo "$format_report"; fi
  failed+=("source format")
fi

((${#failed[@]} == 0))
