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

# The making runs each of its wine commands in a session of its own
# (setsid), so that the signals a terminal or ninja sends to the making's
# process group reach only this script, whatever wine's programs would do
# with them (a wineboot.exe that had a SIGINT was seen keeping the prefix's
# server up for good, the making waiting on it), and with
# QV_WINE_MAKING=<prefix> in its environment, which every process it starts
# inherits, wine's server and services too, though they leave the session.
# By that mark the making finds all its processes, wherever they run: a
# stop of the making (SIGINT, SIGTERM or SIGHUP, to this script or to its
# group) kills them, says so and exits with the signal's status, and so
# does a making whose wine command has not ended within step_bound seconds,
# with what did not end. Either way no mark is written, and the next build
# makes the prefix again.
making_env=("${wine_env[@]}" QV_WINE_MAKING="$prefix")

# How long one wine command of the making may run, and how long the
# making's processes may take to end once it kills them. The whole making
# took 12 s on a quiet 8-core machine, 16 s beside 16 busy loops, and 203 s
# at nice 19 beside 16 busy loops at nice 0, where one round of end_making
# took 8 s; a command still running after this long never ends, nor does
# a process that SIGKILL has not ended.
step_bound=600

# The making's processes that have not ended, as "PID (NAME), ..." in found;
# with a signal, sends it to each. A process that ended has no environment
# left to read, so it is not found. The command that the making started
# last (started) is one of them from its start: until it runs wine it is
# only this script's child, without the mark.
found=""
started=""
making_processes() {  # [signal]
  local pid name stat="" state parent
  # The paths hold no blank.
  # shellcheck disable=SC2207
  local pids=($(grep -lzxF -e "QV_WINE_MAKING=$prefix" /proc/[0-9]*/environ 2>/dev/null))
  pids=("${pids[@]#/proc/}")
  pids=("${pids[@]%/environ}")
  if { IFS= read -r -d '' stat <"/proc/${started:-0}/stat" || [ -n "$stat" ]; } 2>/dev/null; then
    read -r state parent _ <<<"${stat##*) }"
    [[ "$state" == [ZX] || "$parent" != "$$" ]] || pids+=("$started")
  fi
  found=""
  for pid in $(printf '%s\n' "${pids[@]}" | sort -un); do
    [ -z "${1:-}" ] || kill -"$1" "$pid" 2>/dev/null || continue
    { IFS= read -r name <"/proc/$pid/comm"; } 2>/dev/null || name="?"
    found+="${found:+, }$pid ($name)"
  done
}
# Kills the making's processes, again until none is found: what one started
# before it was killed is found the next time, and so is one killed that
# has not yet ended, which on a starved machine takes seconds. Only a bound
# that no load reaches ends the rounds: what is still found then is left in
# found.
end_making() {
  local until=$((SECONDS + step_bound))
  making_processes KILL
  while [ -n "$found" ] && ((SECONDS < until)); do
    sleep 0.1
    making_processes KILL
  done
}
# Once the making ends its processes, nothing stops it before it has said
# so: further stops are ignored, and bash is kept from noting the command
# it kills on standard error ("Killed"). The poll's sleep that a stop cut
# short goes too (it ignores a SIGINT, as a command in the background does).
ending() {
  trap '' INT TERM HUP
  disown -a
  [ -z "$napping" ] || kill "$napping" 2>/dev/null || true
}
stop_making() {  # signal, exit status
  ending
  end_making
  if [ -z "$found" ]; then
    echo "wine.sh: the making of the wine prefix $prefix was stopped by SIG$1; its wine processes are ended" >&2 || true
  else
    echo "wine.sh: the making of the wine prefix $prefix was stopped by SIG$1; left running: $found" >&2 || true
  fi
  exit "$2"
}
# A making that cannot go on says why, with what wine said, ends its
# processes and fails.
making_failed() {  # what went wrong
  ending
  {
    echo "wine.sh: the wine prefix $prefix could not be made$1; what wine said:"
    cat "$log"
  } >&2 || true
  end_making
  [ -z "$found" ] || echo "wine.sh: left running: $found" >&2 || true
  exit 1
}

# Runs a wine command of the making in a session of its own, its output
# appended to a file, and waits for it: its status, or the making fails
# once it has run step_bound seconds. A stop ends the wait at once (bash
# runs a trap only between commands, so the wait is a poll of the command
# with short sleeps). Each sleep runs in the background, waited for by the
# wait builtin, where a stop most often finds the making: bash (5.2) can
# spin for good on a SIGINT that comes just as it begins to wait for a
# command in the foreground, while the wait builtin, with SIGINT trapped,
# takes it as it should. The command has SIGPIPE as wine expects it, not
# ignored as the making has it.
napping=""
in_session() {  # output file, command...
  local until=$((SECONDS + step_bound))
  (
    trap - PIPE
    exec setsid "${making_env[@]}" "${@:2}"
  ) </dev/null >>"$1" 2>&1 &
  started=$!
  while kill -0 "$started" 2>/dev/null; do
    if ((SECONDS >= until)); then
      making_processes
      making_failed ": \"${*:2}\" did not end within $step_bound s (running then: $found)"
    fi
    sleep 0.1 &
    napping=$!
    wait "$napping" || true
    napping=""
  done
  wait "$started"
}

# Wine now and then fails to start a process on a busy machine: a check
# that failed is tried again, three tries in all.
check() {  # wine
  local try out="$work/check"
  for try in 1 2 3; do
    : >"$out"
    in_session "$out" "$1" cmd /c echo made || true
    [ "$(tr -d '\r' <"$out")" != made ] || return 0
    echo "wine.sh: try $try of a program in the new prefix: $(tr -d '\r' <"$out")" >>"$log"
  done
  return 1
}

registry_written() {
  [ -s "$prefix/system.reg" ] && [ -s "$prefix/user.reg" ] && [ -s "$prefix/userdef.reg" ]
}

make_prefix() {  # wine
  work=""
  trap 'rm -rf "$work"' EXIT
  trap 'stop_making INT 130' INT
  trap 'stop_making TERM 143' TERM
  trap 'stop_making HUP 129' HUP
  # A stop of the build reaches the making's sleep too, and bash notes the
  # sleep it ended ("Terminated") on standard error: ninja's pipe, which
  # ninja, stopped, closes before it waits for the making. The SIGPIPE of
  # that note, or of the making's own words, must not end the making
  # before it has ended its processes (it did, and left them running).
  trap '' PIPE
  work=$(mktemp -d)
  log="$work/log"
  : >"$log"
  # What an earlier making killed part-way left, and a server of the
  # prefix's that is still up, would keep the old prefix's files.
  end_making
  [ ! -d "$prefix" ] || in_session /dev/null wineserver -k || true
  rm -rf -- "$prefix"
  mkdir -- "$prefix"
  # The server ends a few seconds after the last program; until then the
  # registry is only in its memory.
  if ! in_session "$log" "$1" wineboot -i || ! check "$1" ||
    ! in_session "$log" wineserver -w || ! registry_written; then
    making_failed ""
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
