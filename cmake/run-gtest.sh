#!/usr/bin/env bash
# Runs a GoogleTest program of the Windows tree under the emulator given
# first (cmake/wine.sh run ...), as the build lists the program's cases and
# as CTest runs each case:
#
#   run-gtest.sh EMULATOR... PROGRAM --gtest_list_tests     the listing
#   run-gtest.sh EMULATOR... PROGRAM --gtest_filter=... ... one case
#
# A Windows program writes its output in text mode (CR LF); it passes on
# without the CRs, since CTest's listing of the cases reads names from it.
#
# A case's standard error joins its standard output as it is written, so
# that CTest's log holds the case's lines in the order the case wrote them:
# apart, the two streams would reach CTest each at its own pace, the error
# ahead of the output that the removal of the CRs held back, or glued into
# one of its lines.
#
# A case passes only when GoogleTest said so: under wine a program can end
# with the status 0 although GoogleTest never finished (a failed check and
# then a stack overflow did, every time), so the status 0 counts only with
# GoogleTest's closing "[  PASSED  ]" line in the output and no
# "[  FAILED  ]" line; otherwise the case fails with a line that says why.
# Any other status is the case's as it is. (The copy of the output that
# this reads is a file of the case's TMPDIR, removed at its end.)
set -uo pipefail
if [[ " $* " == *" --gtest_list_tests "* ]]; then
  "$@" | tr -d '\r'
  exit
fi
copy=$(mktemp) || exit 1
trap 'rm -f "$copy"' EXIT
# Line-buffered, so that a case that CTest ends (its timeout) keeps in the
# log every whole line it wrote.
"$@" 2>&1 | stdbuf -oL tr -d '\r' | tee "$copy"
statuses=("${PIPESTATUS[@]}")
if [ "${statuses[0]}" -ne 0 ]; then
  exit "${statuses[0]}"
fi
if [ "${statuses[1]}" -ne 0 ] || [ "${statuses[2]}" -ne 0 ] ||
  ! grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.$' "$copy" || grep -q '^\[  FAILED  \] ' "$copy"; then
  echo "run-gtest.sh: the program ended with the status 0, but GoogleTest did not say that the case passed (its closing \"[  PASSED  ]\" line is missing, or a \"[  FAILED  ]\" line is there): the case failed"
  exit 1
fi
