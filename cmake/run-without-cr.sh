#!/usr/bin/env bash
# Runs a program (under the emulator given first, e.g. wine) and passes its
# standard output on without carriage returns: a Windows program's text-mode
# output ends lines with CR LF, and CTest's listing of the test cases reads
# names from it. The program's exit status is kept.
set -o pipefail
"$@" | tr -d '\r'
