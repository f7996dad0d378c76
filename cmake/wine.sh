#!/usr/bin/env bash
# The Windows tree's wine. The tree owns its wine prefix, <tree>/wineprefix,
# as one of its build outputs, and every wine command of the tree (its
# tests, the listing of their cases, the scripts' runs) uses it whatever
# WINEPREFIX or HOME say; two trees never share one, and removing the tree
# removes it.
#
#   wine.sh make PREFIX WINE      makes the prefix (the build's step)
#   wine.sh run PREFIX COMMAND... runs a command in the made prefix
#   wine.sh end PREFIX            ends the prefix's wine server and with it
#                                 every wine process that uses the prefix
#
# The prefix counts as made only with its mark inside it, which the making
# writes last, once a wine program ran in it: a making stopped at any
# instant leaves no mark, and so does a prefix deleted by hand, and the
# next build removes what stands there and makes it again.
#
# Wine runs quiet and never asks for Mono or Gecko. This wine (Debian's)
# keeps its server's socket in a folder under TMPDIR (/tmp when it is unset):
# wine commands of one prefix that saw different TMPDIRs would start a
# server each, so every command runs without TMPDIR.
set -euo pipefail
mode=$1 prefix=$2
shift 2
# Wine refuses a relative prefix.
[[ "$prefix" == /* ]] || prefix="$PWD/$prefix"
mark="$prefix/quorvelix.made"
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Wine now and then fails to start a process on a busy machine: a check
# that failed is tried again, three tries in all.
check() {  # wine
  local try out
  for try in 1 2 3; do
    out=$(env -u TMPDIR "$1" cmd /c echo made 2>&1 | tr -d '\r') || true
    [ "$out" != made ] || return 0
    echo "wine.sh: try $try of a program in the new prefix: $out" >>"$log"
  done
  return 1
}

make_prefix() {  # wine
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  # A server that a stopped making left would keep the old prefix's files.
  [ ! -d "$prefix" ] || env -u TMPDIR wineserver -k >/dev/null 2>&1 || true
  rm -rf -- "$prefix"
  if ! env -u TMPDIR "$1" wineboot -i >"$log" 2>&1 || ! check "$1"; then
    echo "wine.sh: the wine prefix $prefix could not be made; what wine said:" >&2
    cat "$log" >&2
    exit 1
  fi
  : >"$mark"
}

case "$mode" in
  make) make_prefix "$1" ;;
  run)
    if [ ! -f "$mark" ]; then
      echo "wine.sh: the tree's wine prefix $prefix is not made: build the tree first" >&2
      exit 1
    fi
    exec env -u TMPDIR "$@"
    ;;
  end) exec env -u TMPDIR wineserver -k ;;
  *)
    echo "usage: wine.sh make PREFIX WINE | run PREFIX COMMAND... | end PREFIX" >&2
    exit 2
    ;;
esac
