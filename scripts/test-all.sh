#!/usr/bin/env bash
# Builds the Linux release, the sanitizer build and the Windows cross build,
# and runs every test: all of them natively, the unit tests under the address
# and undefined-behaviour sanitizers, and all of them under wine; then checks
# the source format. The builds treat warnings as errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
prepare_wine

build_linux
build_asan
build_windows

status=0
echo "== Linux release: all tests"
run_tests linux || status=1
echo "== Sanitizers (address, undefined): unit tests"
run_tests asan || status=1
echo "== Windows x64 under wine: all tests"
run_tests windows || status=1
echo "== Source format (clang-format, scripts/check-format.sh)"
if ! format_report=$(bash "$ROOT/scripts/check-format.sh" 2>&1); then
  differing=$(echo "$format_report" | grep -o '^[^ :]*:[0-9]*:[0-9]*: error' | cut -d: -f1 | sort -u || true)
  if [ -n "$differing" ]; then echo "$differing" | sed 's/^/  differs: /'; else echo "$format_report"; fi
  status=1
fi

if [ "$status" -ne 0 ]; then echo "SOME TESTS FAILED"; fi
exit "$status"
