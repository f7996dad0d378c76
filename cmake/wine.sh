#!/usr/bin/env bash
# The Windows tree's wine. The tree owns its wine prefix, <tree>/wineprefix,
# as one of its build outputs, and every wine command of the tree (its
# tests, the listing of their cases, the scripts' runs) uses it whatever
# WINEPREFIX or HOME say; two trees never share one, and removing the tree
# removes it.
#
#   wine.sh make PREFIX WINE      makes the prefix (the build's step)
#   wine.sh run PREFIX COMMAND... runs a command in the made prefix
#   wine.sh start PREFIX WINE     starts the prefix's wine server and wine's
#                                 services (before the tree's tests)
#   wine.sh end PREFIX            ends the prefix's wine server and with it
#                                 every wine process that uses the prefix
#
# PREFIX must be a tree's own: an absolute path, without "." or ".." or
# doubled slashes, named wineprefix, not a symbolic link, in a folder that
# holds a CMake cache (CMakeCache.txt, a regular file, not a link). The
# making removes what stands at that path and every mode writes into it, so
# any other path (empty, ".", "/", a user's folder, a link to one) is
# refused with status 2, and nothing is touched.
#
# The prefix counts as made only with its mark inside it, which the making
# writes last, once a wine program ran in it and its wine server ended:
# wine keeps a prefix's registry in its server's memory and writes it to
# the prefix (system.reg, user.reg, userdef.reg) only when the server ends.
# A making stopped or killed at any instant leaves no mark, and so does a
# prefix deleted by hand, and the next build removes what stands there and
# makes it again.
#
# Wine runs quiet but for the errors that keep it from starting a program
# (its channels virtual and module: "err:virtual:virtual_alloc_first_teb
# wine: failed to map the shared user data" was seen under load), so that a
# test that wine could not start says why. It never asks for Mono or Gecko,
# and never runs its menu builder, which would write menu entries and file
# types into the user's home folder, nor its crash debugger: a program that
# crashes while winedbg takes it over sometimes ends with the status 0, as
# if it had passed; without it, it ends with the exception's code (5 for an
# access violation) every time, after wine's one-line report of the crash
# on standard error ("wine: Unhandled page fault ...").
#
# This wine (Debian's) makes its server's folder under TMPDIR (/tmp when it
# is unset), wine-XXXXXX/server-DEV-INODE/ with the socket in it, names it
# in the prefix's file `wineserver`, and leaves it when the server ends;
# wine commands of one prefix that saw different TMPDIRs would start a
# server each. So every command runs with TMPDIR set to the prefix
# itself: the folder is made inside the prefix and goes with it. (Wine
# reaches the socket from inside that folder, so the length of the path to
# it does not matter.)
set -euo pipefail

usage() {
  echo "usage: wine.sh make PREFIX WINE | run PREFIX COMMAND... | start PREFIX WINE | end PREFIX" >&2
  exit 2
}
(($# >= 2)) || usage
mode=$1 prefix=$2
shift 2
case "$mode:$#" in
  make:1 | start:1 | end:0) ;;
  run:*) (($#)) || usage ;;
  *) usage ;;
esac

tree=${prefix%/wineprefix}
if [[ "$prefix" != /*/wineprefix || "$(realpath -m -s -- "$prefix")" != "$prefix" || -L "$prefix" ||
  -L "$tree/CMakeCache.txt" || ! -f "$tree/CMakeCache.txt" ]]; then
  echo "wine.sh: '$prefix' is not a build tree's wine prefix (an absolute path <tree>/wineprefix, no symbolic link, with the regular file CMakeCache.txt in <tree>): refused" >&2
  exit 2
fi
mark="$prefix/quorvelix.made"
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all,err+virtual,err+module}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

# What every wine command runs under.
wine_env=(env TMPDIR="$prefix")

# Wine now and then fails to start a process on a busy machine: a check
# that failed is tried again, three tries in all.
check() {  # wine
  local try out
  for try in 1 2 3; do
    out=$("${wine_env[@]}" "$1" cmd /c echo made 2>&1 | tr -d '\r') || true
    [ "$out" != made ] || return 0
    echo "wine.sh: try $try of a program in the new prefix: $out" >>"$log"
  done
  return 1
}

registry_written() {
  [ -s "$prefix/system.reg" ] && [ -s "$prefix/user.reg" ] && [ -s "$prefix/userdef.reg" ]
}

make_prefix() {  # wine
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  # A server that a stopped making left would keep the old prefix's files.
  [ ! -d "$prefix" ] || "${wine_env[@]}" wineserver -k >/dev/null 2>&1 || true
  rm -rf -- "$prefix"
  mkdir -- "$prefix"
  # The server ends a few seconds after the last program; until then the
  # registry is only in its memory.
  if ! "${wine_env[@]}" "$1" wineboot -i >"$log" 2>&1 || ! check "$1" ||
    ! "${wine_env[@]}" wineserver -w >>"$log" 2>&1 || ! registry_written; then
    echo "wine.sh: the wine prefix $prefix could not be made; what wine said:" >&2
    cat "$log" >&2
    exit 1
  fi
  : >"$mark"
}

# The first wine program of a server starts wine's services, which keep
# that program's standard error open until the server ends: under CTest,
# which waits for a test's output to close, that test would last as long
# as the server, up to the end of the run. So the tests' run starts the
# server and the services first, with nowhere to write, and keeps them up
# while tests come one after the other (30 s after the last wine program,
# should nothing end them). A server already up (a build's, which ends by
# itself) is waited for first: the services it started write elsewhere.
start_server() {  # wine
  "${wine_env[@]}" wineserver -w
  "${wine_env[@]}" wineserver -p30 </dev/null >/dev/null 2>&1
  "${wine_env[@]}" "$1" cmd /c echo started </dev/null >/dev/null 2>&1
}

made() {
  [ -f "$mark" ] || {
    echo "wine.sh: the tree's wine prefix $prefix is not made: build the tree first" >&2
    exit 1
  }
}

case "$mode" in
  make) make_prefix "$1" ;;
  run)
    made
    exec "${wine_env[@]}" "$@"
    ;;
  start)
    made
    start_server "$1"
    ;;
  end)
    # No server running is no failure: -k then says 1.
    [ ! -d "$prefix" ] || "${wine_env[@]}" wineserver -k || true
    ;;
esac
