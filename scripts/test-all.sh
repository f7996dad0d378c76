#!/usr/bin/env bash
# Builds the Linux release, the sanitizer build and the Windows cross build,
# and runs every test: all of them natively, the unit tests under the address
# and undefined-behaviour sanitizers, and all of them under wine; then checks
# the source format. The builds treat warnings as errors. The last line is the
# verdict, whether everything passed or not.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The verdict comes from this trap, also when a step stops the run (installing,
# the wine prefix, a build); the test phases all run and are listed when they
# fail.
failed=()
verdict() {
  local rc=$?
  if [ -n "$QV_STOPPED" ]; then
    failed=("stopped: $QV_STOPPED")
  elif [ "$rc" -ne 0 ] && ((${#failed[@]} == 0)); then
    failed=("stopped with exit status $rc")
  fi
  if ((${#failed[@]})); then
    local list
    list=$(printf ', %s' "${failed[@]}")
    echo "== Verdict: FAILED (${list:2})"
  else
    echo "== Verdict: PASSED (every build and test)"
  fi
}
trap verdict EXIT

step "installing the packages a fresh machine lacks (scripts/install-deps.sh)" bash "$ROOT/scripts/install-deps.sh"
prepare_wine

step "the Linux release build (build/)" build_linux
step "the sanitizer build (build-asan/)" build_asan
step "the Windows build (build-windows/)" build_windows

echo "== Linux release: all tests"
run_tests linux || failed+=("Linux release tests")
echo "== Sanitizers (address, undefined): unit tests"
run_tests asan || failed+=("sanitizer tests")
echo "== Windows x64 under wine: all tests"
run_tests windows || failed+=("Windows tests under wine")
echo "== Source format (clang-format, scripts/check-format.sh)"
if ! format_report=$(bash "$ROOT/scripts/check-format.sh" 2>&1); then
  differing=$(echo "$format_report" | grep -o '^[^ :]*:[0-9]*:[0-9]*: error' | cut -d: -f1 | sort -u || true)
  if [ -n "$differing" ]; then echo "$differing" | sed 's/^/  differs: /'; else echo "$format_report"; fi
  failed+=("source format")
fi

((${#failed[@]} == 0))
