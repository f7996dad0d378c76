#!/usr/bin/env bash
# The build and test scripts (scripts/common.sh, scripts/test-all.sh,
# scripts/windows_tests.py) and the Windows tree's wine prefix
# (cmake/WinePrefix.cmake, cmake/wine.sh), against stand-ins for wine, cmake,
# ctest, the installing (and a package manager) and the format check; and
# the tree's helper of Python tests (cmake/QuorvelixTargets.cmake).
#
#   test_common.sh GROUP    runs one group of cases (CTest runs each group as
#                           a test of its own, side by side)
#   test_common.sh --groups lists the groups
#
# A case signals a process only once that process has said, through a
# fifo, that its traps are set; it then waits for what must come (CTest's
# timeout bounds a hang). No result rests on how soon a process starts or
# runs its trap: the one case that asks whether a process was asked to end
# by SIGTERM (it notes so in its trap) has a grace of 600 s, not 3 s, before
# the SIGKILL, and a case that CTest's timeout ended is counted from CTest's
# log. A stand-in that a case signals holds its step until the signal
# comes (or, the package manager's step, until the case releases it),
# never for a fixed time that the signal must beat; it goes on by itself
# only after $STUB_BOUND s, and then fails the case, saying so.
#
# A test ends every process it started when it ends, also when a signal
# stops it, wherever the process runs: a nested run puts its jobs in
# sessions of their own, ninja its commands in process groups of their
# own, `script` its command on a terminal of its own (own_processes says
# how the test knows its own).
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SOURCE="$(cd "$HERE/../.." && pwd)"
failures=0
# How long a stand-in holds a step at most while it waits for the case's
# signal or release: far beyond any machine's load (a starved run's
# longest hold lasts seconds). Past it the stand-in fails the case, saying
# so, rather than going on; each group's CTest timeout lies above it.
STUB_BOUND=300
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins, on PATH before everything else:
# - `stand-in PHASE` is a step's program (the installing, a build, a tree's
#   tests, the format check). It notes "PHASE <pid> <pgid> <session>
#   <TMPDIR>" in $STUB_STARTS once its traps are set, and how it ended
#   ("PHASE <pid> TERM", INT, HUP or "done") in $STUB_ENDS; it exits with
#   the status $STUB_FAIL gives it ("PHASE=status"), or runs a program that
#   is not there when $STUB_MISSING names its phase (bash says "not found"
#   and ends with status 127). The stand-in of the phase $STUB_HOLD names
#   starts two children, one that ignores SIGTERM, as a program may, in a
#   process group of its own, as ninja runs each command (with
#   $STUB_GENTLE set, only the other); it waits until they have set their
#   traps, leaves a line of its output unfinished, says "ready" into the
#   fifo $STUB_READY and then waits until a signal ends it. With $STUB_NAME
#   set, it and its children take that name and a newline as their name
#   (the kernel's, which /proc/PID/stat gives; bash writes a newline at
#   once, so a newline can only end it).
# - `packages` is the package manager (apt-get and its dpkg) as the
#   installing runs it (group installing says how it behaves).
# - cmake and ctest run the stand-in of "build-PRESET" and "tests-PRESET";
#   ctest writes the JUnit report it is asked for, with one skipped case
#   when $STUB_SKIP names its preset, and leaves a fifo in place of CTest's
#   log of the tests when $STUB_FIFO_LOG names it, and says "fifo" into
#   $STUB_READY (a copy of that log then waits for the case to write into
#   the fifo).
# - wine: "wine wineboot -i" boots a prefix: it leaves a half-made prefix
#   whose registry is only in the server's memory, writing menu entries into
#   $HOME as wine's menu builder does unless WINEDLLOVERRIDES turns it off.
#   "wine cmd /c echo made" works in a booted prefix only. Any other wine
#   command notes "run <WINEPREFIX> <TMPDIR or unset>" in $STUB_LOG, and
#   runs its program when that is a file that can run (a case of
#   group windows_retry).
# - wineserver notes "wineserver <arguments> <WINEPREFIX>" in $STUB_LOG;
#   "wineserver -w" waits for the server's end, which writes the registry
#   files of a booted prefix.
#   With STUB_HOLD_AT set to wineboot, cmd (the check "cmd /c echo made")
#   or wineserver (-w), that command of the making is held there: it runs
#   `held` (below).
# - `held MOMENT` is a wine command of the making held at its moment, as
#   wine's programs were seen to take a stop and go on: deaf to SIGINT,
#   SIGTERM and SIGHUP (and so is all it starts), it starts the prefix's
#   server, `server`, in a session of its own, says its parent's process id
#   and process group (the making's: wine.sh, in the group that ninja gave
#   it) into $STUB_READY and holds until it is killed; after $STUB_BOUND s
#   it fails the making, saying so.
# - id says the run is root's, so that the installing is a step of its own
#   whoever runs the tests.
# - `spied MOMENT` is called by a stand-in at a moment of its own: the held
#   stand-in with its children ready (held), the package manager in its
#   step (packages), wine at a held making (making), and the case `exit`
#   of group windows_retry on the terminal of `script` ($STUB_TERMINAL set
#   there: terminal). Where $STUB_SPY_AT names the moment, it holds the
#   stand-in there (group stopped says how); otherwise it does nothing.
# The stand-ins read their process group and session from the kernel
# (/proc), as the scripts do: a run needs no ps (see the stop case
# building-no-procps).
set_up() {
  WORK="$(mktemp -d)"
  # What the test started goes with it, also when a signal ends it (a
  # stopped run of the tests): STUB_WORK marks it (own_processes), and
  # its temporary files are in its folder.
  export STUB_WORK="$WORK" TMPDIR="$WORK/tmp"
  trap 'end_own; rm -rf "$WORK"' EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  trap 'exit 129' HUP
  # A stop that ends CTest first leaves the test's output a pipe without a
  # reader: the shell's notes of the processes it ended must not end it by
  # SIGPIPE before its cleanup is done (the programs it starts keep the
  # default action).
  trap ':' PIPE
  mkdir -p "$WORK/bin" "$TMPDIR"
  export PATH="$WORK/bin:$PATH" STUB_LOG="$WORK/log" STUB_STARTS="$WORK/starts" STUB_ENDS="$WORK/ends"
  export STUB_READY="$WORK/ready" STUB_WAITS="$WORK/waits" STUB_BOUND
  # Held open here for reading and writing: a writer's close is never an
  # end of it, and each read takes the next line said into it.
  mkfifo "$STUB_READY"
  exec 7<>"$STUB_READY"
  cat >"$WORK/bin/stand-in" <<'STUB'
#!/usr/bin/env bash
phase=$1 ended=done
trap 'echo "$phase $$ $ended" >>"$STUB_ENDS"' EXIT
trap 'ended=TERM; exit 143' TERM
trap 'ended=INT; exit 130' INT
trap 'ended=HUP; exit 129' HUP
read -r stat </proc/$$/stat
read -r _ _ group session _ <<<"${stat##*) }"
echo "$phase $$ $group $session ${TMPDIR-unset}" >>"$STUB_STARTS"
[[ " ${STUB_MISSING:-} " != *" $phase "* ]] || exec "missing-$phase"
if [ "$phase" = "${STUB_HOLD:-}" ]; then
  [ -z "${STUB_NAME:-}" ] || printf '%s\n' "$STUB_NAME" >/proc/self/comm
  # The children say they are ready into a fifo of this stand-in's, which
  # it holds open itself, so that the first child's close is no end of it.
  mkfifo "$STUB_WAITS.$$"
  exec 3<>"$STUB_WAITS.$$"
  STUB_HOLD="" waiting "$phase-child" &
  if [ -z "${STUB_GENTLE:-}" ]; then
    set -m
    STUB_HOLD="" STUBBORN=1 waiting "$phase-stubborn" &
    set +m
    read -r -u 3
  fi
  read -r -u 3
  rm -f "$STUB_WAITS.$$"
  spied held
  # A line of output left unfinished, as CTest leaves one while a test runs.
  printf 'Progress .....'
  echo ready >"$STUB_READY"
  {
    sleep "$STUB_BOUND" &
    wait $!
  } 2>/dev/null
  # Never stopped: the run must not go on as if the step had passed.
  echo "stand-in $phase: held for $STUB_BOUND s and never stopped" >&2
  exit 1
fi
status=$(tr ' ' '\n' <<<"${STUB_FAIL:-}" | sed -n "s/^$phase=//p")
exit "${status:-0}"
STUB
  cat >"$WORK/bin/waiting" <<'STUB'
#!/usr/bin/env bash
# A child of a held stand-in: notes its start, says it is ready, waits
# (bash may say on standard error that the wait a signal cut short has no
# process to wait for, which is not the run's to say).
exec 2>/dev/null
phase=$1 ended=done
trap 'echo "$phase $$ $ended" >>"$STUB_ENDS"' EXIT
if [ -n "${STUBBORN:-}" ]; then trap '' TERM; else trap 'ended=TERM; exit 143' TERM; fi
read -r stat </proc/$$/stat
read -r _ _ group session _ <<<"${stat##*) }"
echo "$phase $$ $group $session ${TMPDIR-unset}" >>"$STUB_STARTS"
[ -z "${STUB_NAME:-}" ] || printf '%s\n' "$STUB_NAME" >/proc/self/comm
echo ready >&3
exec 3>&-
while :; do
  sleep 600 &
  wait $!
done
STUB
  cat >"$WORK/bin/cmake" <<'STUB'
#!/usr/bin/env bash
case "$1" in
  --preset) exit 0 ;;
  --build) exec stand-in "build-$3" ;;
esac
exit 2
STUB
  cat >"$WORK/bin/ctest" <<'STUB'
#!/usr/bin/env bash
preset=$2
while (($#)); do
  if [ "$1" = --output-junit ]; then junit=$2; fi
  shift
done
if [ "${STUB_FIFO_LOG:-}" = "$preset" ]; then
  tree=build-$preset
  [ "$preset" != linux ] || tree=build
  mkdir -p "$tree/Testing/Temporary"
  mkfifo "$tree/Testing/Temporary/LastTest.log"
  echo fifo >"$STUB_READY"
fi
if [ "${STUB_SKIP:-}" = "$preset" ]; then
  cat >"$junit" <<XML
<testsuite><testcase name="unit.Locale.Comma" status="skipped"><skipped message="Skipped"/><system-out>x.cpp:1: Skipped
no locale with a decimal comma on this machine
</system-out></testcase></testsuite>
XML
fi
exec stand-in "tests-$preset"
STUB
  cat >"$WORK/bin/wine" <<'STUB'
#!/usr/bin/env bash
hold() {
  [ "${STUB_HOLD_AT:-}" = "$1" ] || return 0
  spied making
  exec held "$1"
}
case "$*" in
  "wineboot -i")
    mkdir -p "$WINEPREFIX/drive_c"
    : >"$WINEPREFIX/drive_c/half"
    echo "wineboot $WINEPREFIX" >>"$STUB_LOG"
    [[ ";${WINEDLLOVERRIDES:-};" == *";winemenubuilder.exe=d;"* ]] ||
      mkdir -p "$HOME/.local/share/applications"
    hold wineboot
    ;;
  "cmd /c echo made")
    [ -f "$WINEPREFIX/drive_c/half" ] || { echo "no such prefix" >&2; exit 1; }
    hold cmd
    printf 'made\r\n'
    ;;
  *)
    echo "run $WINEPREFIX ${TMPDIR-unset}" >>"$STUB_LOG"
    [ ! -x "$1" ] || exec "$@"
    ;;
esac
STUB
  cat >"$WORK/bin/wineserver" <<'STUB'
#!/usr/bin/env bash
echo "wineserver $* $WINEPREFIX" >>"$STUB_LOG"
if [ "$*" = -w ] && [ -f "$WINEPREFIX/drive_c/half" ]; then
  [ "${STUB_HOLD_AT:-}" != wineserver ] || exec held wineserver
  for file in system.reg user.reg userdef.reg; do echo registry >"$WINEPREFIX/$file"; done
fi
STUB
  cat >"$WORK/bin/held" <<'STUB'
#!/usr/bin/env bash
trap '' INT TERM HUP
setsid server </dev/null >/dev/null 2>&1 &
read -r stat </proc/$PPID/stat
read -r _ _ group _ <<<"${stat##*) }"
echo "$PPID $group" >"$STUB_READY"
sleep "$STUB_BOUND"
echo "held: the making's $1 was held $STUB_BOUND s and was never ended" >&2
exit 1
STUB
  cat >"$WORK/bin/server" <<'STUB'
#!/usr/bin/env bash
sleep infinity &
wait $!
STUB
  printf '#!/bin/sh\necho 0\n' >"$WORK/bin/id"
  cat >"$WORK/bin/packages" <<'STUB'
#!/usr/bin/env bash
# The package manager: installs a package in a step that lasts until the
# case releases it (SIGUSR1), "unpacking" in $STUB_PACKAGES while it runs,
# "installed" at its end; it says "ready" and its process id into the fifo
# once its traps are set. SIGINT, as apt-get takes it, lets the step finish
# and then ends it with 100; it says "interrupted" into the fifo, so that
# the case releases the step only once the SIGINT has come. SIGTERM or
# SIGHUP cut it off half-way, as they cut off apt-get and with it dpkg:
# "half-installed" (and "cut off" into the fifo, so that the case waits for
# nothing more). A SIGKILL leaves "unpacking".
interrupted="" released=""
cut_off() {
  echo half-installed >"$STUB_PACKAGES"
  echo "cut off" >"$STUB_READY"
  exit "$1"
}
trap 'interrupted=1; echo interrupted >"$STUB_READY"' INT
trap 'released=1' USR1
trap 'cut_off 143' TERM
trap 'cut_off 129' HUP
echo unpacking >"$STUB_PACKAGES"
sleep "$STUB_BOUND" &
step=$!
spied packages
echo "ready $$" >"$STUB_READY"
while [ -z "$released" ] && kill -0 "$step" 2>/dev/null; do wait "$step"; done
if [ -z "$released" ]; then
  echo "packages: held its step for $STUB_BOUND s and was never released" >&2
  exit 1
fi
kill "$step" 2>/dev/null
echo installed >"$STUB_PACKAGES"
if [ -n "$interrupted" ]; then
  echo "W: Operation was interrupted before it could finish" >&2
  exit 100
fi
STUB
  cat >"$WORK/bin/spied" <<'STUB'
#!/usr/bin/env bash
# A stand-in's moment: where $STUB_SPY_AT names it, says it into the fifo
# $STUB_SPY, with the stand-in's process id, group and session, and holds
# the stand-in there for good, deaf to stops (group stopped).
[ "${STUB_SPY_AT:-}" = "$1" ] || exit 0
trap '' INT TERM HUP
read -r stat </proc/$PPID/stat
read -r _ _ group session _ <<<"${stat##*) }"
echo "$1 $PPID $group $session" >"$STUB_SPY"
exec sleep infinity
STUB
  chmod +x "$WORK/bin/"*
}

# A process's line of /proc/PID/stat, whole (its name may hold a newline),
# in stat; false when the process is gone.
stat_of() {  # pid
  stat=""
  { IFS= read -r -d '' stat <"/proc/$1/stat" || [ -n "$stat" ]; } 2>/dev/null
}
# True while the process runs (a process that ended and awaits its parent
# has ended).
running() {  # pid
  local stat
  stat_of "$1" && [[ "${stat##*) }" != [ZX]* ]]
}
# The session of this process.
session_of() {  # pid
  local stat
  stat_of "$1"
  read -r _ _ _ session _ <<<"${stat##*) }"
  echo "$session"
}

# The test's processes that run, wherever they run, whatever session or
# process group they are in: each process whose environment holds the
# test's folder as STUB_WORK, which set_up exports, so that everything the
# test starts carries it, however far it went (a nested run's jobs in
# sessions of their own, ninja's command groups, the terminal of `script`;
# the folder of a run of these tests inside this one, group stopped, lies
# under it), and each child of the test's own shell (a subshell that has
# not yet started a program has the environment the shell started with).
# Nothing else: a process id used again since by a process that is not
# the test's is neither. With a signal, sends it to each one as it finds
# it. Sets found to "PID (NAME), ..." of those, or to nothing.
found=""
own_processes() {  # [signal]
  local file pid stat fields entry ours name
  found=""
  for file in /proc/[0-9]*/stat; do
    pid=${file#/proc/} pid=${pid%/stat}
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && stat_of "$pid" || continue
    read -r -a fields <<<"${stat##*) }"
    [[ "${fields[0]}" != [ZX] ]] || continue
    ours=""
    if [ "${fields[1]}" = $$ ]; then
      ours=1
    else
      while IFS= read -r -d '' entry; do
        case $entry in "STUB_WORK=$WORK" | "STUB_WORK=$WORK/"*) ours=1 && break ;; esac
      done 2>/dev/null <"/proc/$pid/environ"
    fi
    [ -n "$ours" ] || continue
    [ -z "${1:-}" ] || kill -"$1" "$pid" 2>/dev/null
    name=${stat#*(} name=${name%) *}
    found+="${found:+, }$pid (${name//$'\n'/?})"
  done
}
# Ends what the test left running, by SIGKILL (nothing of the test's has
# anything to finish once the test ends), again until none is found: what
# a process started before it was ended is found the next time. At the
# test's end a further stop does not cut this short.
kill_own() {
  own_processes KILL
  while [ -n "$found" ]; do own_processes KILL; done
}
end_own() {
  trap '' INT TERM HUP
  kill_own
}
# Sends a signal to every process group of the session, as a stopped run of
# test-all.sh does to its job's.
signal_session() {  # signal, session
  local file pid stat fields groups=()
  for file in /proc/[0-9]*/stat; do
    pid=${file#/proc/} pid=${pid%/stat}
    stat_of "$pid" || continue
    read -r -a fields <<<"${stat##*) }"
    [ "${fields[3]}" != "$2" ] || groups+=("${fields[2]}")
  done
  for pid in $(printf '%s\n' "${groups[@]}" | sort -u); do
    kill -"$1" -- "-$pid" 2>/dev/null
  done
}

# A checkout of its own for whole runs: the real scripts and cmake/wine.sh,
# stand-ins for the installing and the format check, and a made prefix in
# its Windows tree.
checkout() {  # name
  local dir="$WORK/$1"
  mkdir -p "$dir/scripts" "$dir/cmake" "$dir/build-windows/wineprefix"
  cp "$SOURCE/scripts/common.sh" "$SOURCE/scripts/test-all.sh" "$SOURCE/scripts/skipped_tests.py" \
    "$SOURCE/scripts/retried_tests.py" "$SOURCE/scripts/windows_tests.py" "$dir/scripts/"
  cp "$SOURCE/cmake/wine.sh" "$dir/cmake/"
  echo 'exec stand-in install' >"$dir/scripts/install-deps.sh"
  echo 'exec stand-in format' >"$dir/scripts/check-format.sh"
  : >"$dir/build-windows/CMakeCache.txt"
  : >"$dir/build-windows/wineprefix/quorvelix.made"
}

# Starts test-all.sh in a checkout of that name, as a terminal starts a
# command: in a process group of its own, which holds a bystander too (a
# process of the caller's, which the script must leave alone, and which says
# its process id into the fifo). Its output goes to $WORK/<name>.out and
# .err, its temporary files to $WORK/<name>.tmp; further variables are set
# for it (in a checkout made before, when there is one). Sets run to the
# script's process id and bystander to the bystander's.
whole_run() {  # name, [VARIABLE=value...]
  [ -d "$WORK/$1" ] || checkout "$1"
  mkdir -p "$WORK/$1.tmp"
  set -m
  (export TMPDIR="$WORK/$1.tmp" "${@:2}"
    sleep infinity &
    echo "$!" >"$STUB_READY"
    exec bash "$WORK/$1/scripts/test-all.sh" >"$WORK/$1.out" 2>"$WORK/$1.err") </dev/null &
  run=$!
  set +m
  read -r -u 7 bystander
}

# A whole run in which every step passes: each phase runs once, in order, as
# a job in a session of its own, with a TMPDIR of its own inside the run's,
# which goes with the run; the verdict names the skipped test.
group_passing() {
  whole_run passing STUB_SKIP=linux
  wait "$run"
  local got=$?
  [ "$got" = 0 ] || fail "a passing run ended with status $got: $(cat "$WORK/passing.err")"
  [ "$(tail -n 1 "$WORK/passing.out")" = "== Verdict: PASSED (every build and test but 1 skipped test: no locale with a decimal comma on this machine (1))" ] ||
    fail "a passing run ended with: $(tail -n 1 "$WORK/passing.out")"
  grep -qx "  linux: unit.Locale.Comma: no locale with a decimal comma on this machine" "$WORK/passing.out" ||
    fail "a passing run did not list its skipped test: $(cat "$WORK/passing.out")"
  [ "$(cut -d' ' -f1 "$STUB_STARTS" | tr '\n' ' ')" = "install build-linux build-asan build-windows tests-linux tests-asan tests-windows format " ] ||
    fail "a passing run ran: $(cut -d' ' -f1 "$STUB_STARTS" | tr '\n' ' ')"
  local phase pid group session tmp ours
  ours=$(session_of $$)
  while read -r phase pid group session tmp; do
    [ "$session" != "$ours" ] || fail "the $phase ran in the script's session"
    [ "$group" != "$run" ] || fail "the $phase ran in the script's process group"
    [[ "$tmp" == "$WORK/passing.tmp/"?*/job.* ]] || fail "the $phase had the TMPDIR $tmp"
  done <"$STUB_STARTS"
  [ -z "$(ls -A "$WORK/passing.tmp")" ] || fail "a passing run left: $(ls -A "$WORK/passing.tmp")"
  kill "$bystander"
}

# A failing build stops the run at once, naming itself; failing tests fail
# the verdict, and every other phase still runs. A program that is not there
# (cmake, ctest, the installing, clang-format: bash says "not found", status
# 127) fails its step like any other status: the run never passes for what
# did not run. The cases, a line each: name, the variable set for the run,
# its status, the last line it says on standard error (none beginning
# "STOPPED:" where empty), its verdict and the phases it runs.
FAILURES="\
build|STUB_FAIL=build-asan=3|3|STOPPED: the sanitizer build (build-asan/) failed (exit status 3).\
|FAILED (stopped: the sanitizer build (build-asan/) failed (exit status 3))|install build-linux build-asan
tests|STUB_FAIL=tests-linux=8 tests-windows=8|1|\
|FAILED (Linux release tests, Windows tests under wine)|install build-linux build-asan build-windows tests-linux tests-asan tests-windows format
no-installing|STUB_MISSING=install|127\
|STOPPED: installing the packages a fresh machine lacks (scripts/install-deps.sh) failed (exit status 127).\
|FAILED (stopped: installing the packages a fresh machine lacks (scripts/install-deps.sh) failed (exit status 127))|install
no-cmake|STUB_MISSING=build-linux|127|STOPPED: the Linux release build (build/) failed (exit status 127).\
|FAILED (stopped: the Linux release build (build/) failed (exit status 127))|install build-linux
no-ctest-no-clang-format|STUB_MISSING=tests-linux tests-asan tests-windows format|1|\
|FAILED (Linux release tests, sanitizer tests, Windows tests under wine, source format)|install build-linux build-asan build-windows tests-linux tests-asan tests-windows format"
group_failing() {
  local name variable status said verdict phases got
  while IFS='|' read -r name variable status said verdict phases; do
    : >"$STUB_STARTS"
    whole_run "$name" "$variable"
    wait "$run"
    got=$?
    [ "$got" = "$status" ] || fail "the run $name ended with status $got"
    if [ -n "$said" ]; then
      [ "$(tail -n 1 "$WORK/$name.err")" = "$said" ] || fail "the run $name said: $(cat "$WORK/$name.err")"
    elif grep -q '^STOPPED:' "$WORK/$name.err"; then
      fail "the run $name said: $(cat "$WORK/$name.err")"
    fi
    [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: $verdict" ] ||
      fail "the run $name ended with: $(tail -n 1 "$WORK/$name.out")"
    got=$(cut -d' ' -f1 "$STUB_STARTS" | tr '\n' ' ')
    [ "$got" = "$phases " ] || fail "the run $name ran: $got"
    [ -z "$(ls -A "$WORK/$name.tmp")" ] || fail "the run $name left: $(ls -A "$WORK/$name.tmp")"
    kill "$bystander"
  done <<<"$FAILURES"
}

# A run stopped in each phase: SIGINT to its process group (a terminal's
# Ctrl-C), SIGTERM or SIGHUP to the script, once the phase's stand-in and
# its children have set their traps. The run ends every process of its
# steps (the stubborn child too, in a process group of its own, by SIGKILL
# after the grace), ends the tree's wine server, leaves its caller's
# process alone and nothing in the temporary folder, says what stopped it
# in its last line, and its verdict in a line of its own after the line the
# stand-in left unfinished, and exits with the signal's status. Some cases
# stop the run another way (the last field of their line): on a PATH
# without procps's programs (ps and the rest), as on a fresh minimal
# machine; from inside the start of a job, while the script does not yet
# know the job's first process: a DEBUG trap, through BASH_ENV, stops the
# script (SIGTERM) right after the fork of the held phase's job, once that
# job's stand-in said it is ready; with the processes of the job, its first
# among them, named with a newline and ")" in the name; and without the
# stubborn child, with a grace long enough for any machine, where the
# stand-in and its child must have been asked to end by SIGTERM. (Whether
# a process that runs a trap does so within the grace of 3 s depends on the
# machine's load: no other case asks it.)
stop_case() {  # name, phase, signal, to whom, status, what the run was doing, how
  local name=$1 phase=$2 signal=$3 to=$4 status=$5 doing=$6 how=${7:-} line pid
  local setting=()
  case "$how" in
    no-procps) setting=(PATH="$(no_procps_path)") ;;
    named) setting=(STUB_NAME="sl) eep") ;;
    gentle)
      checkout "$name"
      echo 'QV_GRACE=600' >>"$WORK/$name/scripts/common.sh"
      setting=(STUB_GENTLE=1)
      ;;
    in-start)
      cat >"$WORK/in-start.sh" <<STUB
set -T
trap '[[ \${FUNCNAME[0]-} == job && \$BASH_COMMAND == "QV_JOB=\\\$!" && "\$*" == "cmake_build ${phase#build-}" ]] &&
  { read -r _ <"\$STUB_READY"; kill -$signal \$\$; }' DEBUG
STUB
      setting=(BASH_ENV="$WORK/in-start.sh")
      ;;
  esac
  whole_run "$name" STUB_HOLD="$phase" "${setting[@]}"
  if [ "$how" != in-start ]; then
    read -r -u 7 line
    send_stop "$signal" "$to"
  fi
  stopped_run "$name" "$signal" "$status" "during $doing"
  if [ "$how" = gentle ]; then
    for line in "$phase" "$phase-child"; do
      grep -qx "$line [0-9]* TERM" "$STUB_ENDS" || fail "the $line of the run $name was not asked to end by SIGTERM"
    done
  fi
  for pid in $(awk '{ print $2 }' "$STUB_STARTS"); do
    ! running "$pid" || fail "a process of the run $name goes on: $(grep " $pid " "$STUB_STARTS")"
  done
  running "$bystander" || fail "the run $name ended a process of its caller's"
  kill "$bystander"
}

# Sends a stop to the run: to its process group (as a terminal's Ctrl-C) or
# to the script alone.
send_stop() {  # signal, to whom (group or script)
  if [ "$2" = group ]; then kill -"$1" -- "-$run"; else kill -"$1" "$run"; fi
}

# Waits for the run that a stop ended, and checks what every such stop
# does: the signal's status, the verdict and the line on standard error
# that say where the run stopped ("during X", "after X"), after what else
# the run said there, if anything; the tree's wine server ended, nothing
# left in the temporary folder.
stopped_run() {  # name, signal, status, where, [the lines said before]
  local got expected="STOPPED: stopped by SIG$2 $4; its jobs are ended."
  [ -z "${5:-}" ] || expected="$5"$'\n'"$expected"
  wait "$run"
  got=$?
  [ "$got" = "$3" ] || fail "the run $1 stopped by SIG$2 ended with status $got"
  [ "$(tail -n 1 "$WORK/$1.out")" = "== Verdict: FAILED (stopped by SIG$2 $4)" ] ||
    fail "the run $1 ended with: $(tail -n 1 "$WORK/$1.out")"
  [ "$(cat "$WORK/$1.err")" = "$expected" ] || fail "the run $1 said: $(cat "$WORK/$1.err")"
  grep -qx "wineserver -k $WORK/$1/build-windows/wineprefix" "$STUB_LOG" ||
    fail "the run $1 did not end its wine server: $(cat "$STUB_LOG")"
  [ -z "$(ls -A "$WORK/$1.tmp")" ] || fail "the run $1 left: $(ls -A "$WORK/$1.tmp")"
}

# A stop while the verdict runs its report scripts (SIGINT to the run's
# process group, as a terminal's Ctrl-C, SIGTERM or SIGHUP to the script)
# changes nothing: every build and test has ended, so the script and the
# commands it runs ignore it. The report script, a stand-in that says
# through the fifo that it runs and goes on once the stop was sent, ends as
# it would have, the lists come out whole, the wine server is left to end
# by itself, and the verdict, the last line, says how the run went; the run
# exits by it, says nothing on standard error and leaves nothing in the
# temporary folder. The stops, a line each: signal, to whom. Each is a
# group of its own ("stop_verdict SIGNAL").
VERDICT_STOPS="\
INT|group
TERM|script
HUP|script"
group_stop_verdict() {  # signal
  local signal to name got
  got=$(grep "^${1:-}|" <<<"$VERDICT_STOPS") || { fail "no stop during the verdict by '${1:-}'"; return; }
  IFS='|' read -r signal to <<<"$got"
  name=verdict-$signal
  checkout "$name"
  mv "$WORK/$name/scripts/skipped_tests.py" "$WORK/$name/scripts/skipped_tests_real.py"
  cat >"$WORK/$name/scripts/skipped_tests.py" <<'STUB'
import os, sys
with open(os.environ["STUB_READY"], "w") as ready:
    ready.write("report\n")
with open(os.environ["STUB_RELEASE"]) as release:
    release.readline()
os.execvp("python3", ["python3", os.path.join(os.path.dirname(__file__), "skipped_tests_real.py")] + sys.argv[1:])
STUB
  rm -f "$WORK/release"
  mkfifo "$WORK/release"
  : >"$STUB_LOG"
  whole_run "$name" STUB_SKIP=windows STUB_RELEASE="$WORK/release"
  read -r -u 7 got
  send_stop "$signal" "$to"
  echo go >"$WORK/release"
  wait "$run"
  got=$?
  [ "$got" = 0 ] || fail "the run stopped by SIG$signal during its verdict ended with status $got"
  [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: PASSED (every build and test but 1 skipped test: no locale with a decimal comma on this machine (1))" ] ||
    fail "the run stopped by SIG$signal during its verdict ended with: $(tail -n 3 "$WORK/$name.out")"
  grep -qx "  windows: unit.Locale.Comma: no locale with a decimal comma on this machine" "$WORK/$name.out" ||
    fail "the run stopped by SIG$signal during its verdict did not list its skipped test: $(cat "$WORK/$name.out")"
  [ ! -s "$WORK/$name.err" ] || fail "the run stopped by SIG$signal during its verdict said: $(cat "$WORK/$name.err")"
  [ ! -s "$STUB_LOG" ] || fail "the run stopped by SIG$signal during its verdict ran: $(cat "$STUB_LOG")"
  [ -z "$(ls -A "$WORK/$name.tmp")" ] || fail "the run stopped by SIG$signal during its verdict left: $(ls -A "$WORK/$name.tmp")"
  kill "$bystander"
}

# A stop between two steps, while a plain command of the script runs (the
# copy of the Linux release tests' CTest log, which the stand-in made a
# fifo, so that the copy waits until the case has sent the stop): SIGINT to
# the run's process group, which ends the copy too, or a signal to the
# script alone, which the script takes once the copy is over. Either way
# the run names the step before, ends the tree's wine server, goes no
# further and exits with the signal's status. The stop comes once the
# script sleeps in its wait for the copy (the kernel's state S: it sleeps
# nowhere else once the copy runs), not as the copy begins: bash spins for
# good on a SIGINT that comes just as it begins to wait for a program
# (scripts/common.sh says more), and a starved run met that instant.
group_stop_between() {
  local signal to status name log got stat
  while IFS='|' read -r signal to status; do
    name=between-$signal-$to
    log="$WORK/$name/build/Testing/Temporary/LastTest.log"
    : >"$STUB_STARTS"
    : >"$STUB_LOG"
    whole_run "$name" STUB_FIFO_LOG=linux
    read -r -u 7 got
    # The open returns once the copy has opened the fifo.
    exec 8>"$log"
    until stat_of "$run" && [[ "${stat##*) }" == S* ]]; do sleep 0.1; done
    send_stop "$signal" "$to"
    exec 8>&-
    stopped_run "$name" "$signal" "$status" "after the Linux release tests"
    grep -q "^tests-asan " "$STUB_STARTS" && fail "the run $name went on"
    kill "$bystander"
  done <<<"TERM|script|143
INT|script|130
INT|group|130
HUP|script|129"
}

# A stop that finds a process of its jobs still there 10 s after the
# SIGKILL does not say that its jobs are ended: it names the process left.
# The checkout's list of a session's processes is the kernel's with one
# more, which no signal ends, as a process in uninterruptible sleep.
group_stop_left() {
  local got
  checkout left
  cat >>"$WORK/left/scripts/common.sh" <<'STUB'
eval "kernel_$(declare -f session_processes)"
session_processes() {
  kernel_session_processes "$@"
  [ -z "$1" ] || session_list+=("4194304 4194304 stuck")
}
STUB
  whole_run left STUB_HOLD=build-linux
  read -r -u 7 got
  kill -TERM "$run"
  wait "$run"
  got=$?
  [ "$got" = 143 ] || fail "the run stopped with a process left ended with status $got"
  [ "$(cat "$WORK/left.err")" = "STOPPED: stopped by SIGTERM during the Linux release build (build/); left running: 4194304 (stuck)." ] ||
    fail "the run stopped with a process left said: $(cat "$WORK/left.err")"
  [ "$(tail -n 1 "$WORK/left.out")" = "== Verdict: FAILED (stopped by SIGTERM during the Linux release build (build/))" ] ||
    fail "the run stopped with a process left ended with: $(tail -n 1 "$WORK/left.out")"
  kill "$bystander"
}

# The cases, a line each: name, phase, signal, to whom, status, what the run
# was doing, and how it is stopped when not as the others. Each is a group
# of its own ("stop NAME"). The installing has a group of its own
# (installing).
STOPS="\
building|build-linux|HUP|script|129|the Linux release build (build/)
building-no-procps|build-linux|TERM|script|143|the Linux release build (build/)|no-procps
starting|build-asan|TERM|script|143|the sanitizer build (build-asan/)|in-start
building-windows|build-windows|INT|group|130|the Windows build (build-windows/)
tests-linux|tests-linux|INT|group|130|the Linux release tests
tests-asan|tests-asan|TERM|script|143|the sanitizer tests
tests-windows|tests-windows|HUP|script|129|the Windows tests under wine
formatting|format|INT|group|130|the source format check
named|format|TERM|script|143|the source format check|named
gentle|tests-windows|TERM|script|143|the Windows tests under wine|gentle"
group_stop() {  # name of the case
  local line
  line=$(grep "^${1:-}|" <<<"$STOPS") || { fail "no stop case named '${1:-}'"; return; }
  IFS='|' read -r -a line <<<"$line"
  stop_case "${line[@]}"
}

# A PATH with every program of this one but procps's, as a fresh minimal
# Debian has before the installing: a folder of links to the rest.
PROCPS="free kill pgrep pidof pidwait pkill pmap ps pwdx skill slabtop snice sysctl tload top uptime vmstat w watch"
no_procps_path() {
  local dir file name dirs links
  local -A seen=()
  mkdir -p "$WORK/noprocps"
  for name in $PROCPS; do seen[$name]=1; done
  IFS=: read -r -a dirs <<<"$PATH"
  for dir in "${dirs[@]}"; do
    [ "$dir" != "$WORK/bin" ] && [ -d "$dir" ] || continue
    links=()
    for file in "$dir"/*; do
      name=${file##*/}
      [ -e "$file" ] && [ -z "${seen[$name]:-}" ] || continue
      seen[$name]=1
      links+=("$file")
    done
    ((${#links[@]} == 0)) || ln -s -t "$WORK/noprocps" -- "${links[@]}"
  done
  PATH="$WORK/bin:$WORK/noprocps" command -v ps >/dev/null && fail "ps is still on the PATH without procps"
  echo "$WORK/bin:$WORK/noprocps"
}

# A stop during the installing, as root runs it (a job), lets the package
# manager finish its step: SIGINT to the run's process group (a terminal's
# Ctrl-C), or SIGINT, SIGTERM or SIGHUP to the script, asks it to stop by
# SIGINT, as apt-get is meant to be stopped, and waits for it, however long
# its step lasts, with neither SIGTERM nor SIGKILL, also when the script is
# stopped again (SIGTERM, SIGINT and SIGHUP) while it waits. The run says
# that it waits, and then ends as a stop in any step does, with the first
# signal's status. The stand-in holds its step until the case releases it,
# 2 s after its SIGINT has come, once the further stops are sent. The
# checkout's grace is 0 s, so that a script that cut the package manager
# off after its grace would do so at once, within those 2 s; they only give
# such a script the time to show itself: a script that waits passes however
# slowly the machine runs it. The cases, a line each: signal, to whom,
# status. Each is a group of its own ("installing SIGNAL-WHOM").
INSTALLING="\
INT|group|130
INT|script|130
TERM|script|143
HUP|script|129"
group_installing() {  # name of the case: signal-to whom
  local signal to status name got pid
  local waiting="Stopping: waiting for the package manager to finish its current step (cut off, it would leave a package half-installed)."
  local doing="installing the packages a fresh machine lacks (scripts/install-deps.sh)"
  while IFS='|' read -r signal to status; do
    [ "$signal-$to" != "${1:-}" ] || break
  done <<<"$INSTALLING"
  [ "$signal-$to" = "${1:-}" ] || { fail "no installing case named '${1:-}'"; return; }
  name=installing-$1
  checkout "$name"
  echo 'exec packages' >"$WORK/$name/scripts/install-deps.sh"
  echo 'QV_GRACE=0' >>"$WORK/$name/scripts/common.sh"
  : >"$STUB_LOG"
  whole_run "$name" STUB_PACKAGES="$WORK/$name.packages"
  read -r -u 7 got pid
  send_stop "$signal" "$to"
  # The script says it waits before it asks; stopped again from then on.
  until grep -qxF "$waiting" "$WORK/$name.err" || ! running "$run"; do sleep 0.1; done
  kill -TERM "$run" 2>/dev/null
  kill -INT "$run" 2>/dev/null
  kill -HUP "$run" 2>/dev/null
  read -r -t "$STUB_BOUND" -u 7 got || got="never asked to stop"
  if [ "$got" = interrupted ]; then
    sleep 2
    kill -USR1 "$pid"
  else
    fail "the package manager of the run $name was $got instead of interrupted"
  fi
  stopped_run "$name" "$signal" "$status" "during $doing" \
    "$waiting"$'\n'"W: Operation was interrupted before it could finish"
  got=$(cat "$WORK/$name.packages")
  [ "$got" = installed ] || fail "the run $name left the package $got"
  kill "$bystander"
}

# A project of its own that builds nothing but the tree's wine prefix and
# one command under the tree's wine (the emulator), as each test program's
# listing of its cases is: configured once, built by build_tree.
tree() {  # [the command, "program.exe" when not given]
  mkdir -p "$WORK/tree"
  cat >"$WORK/tree/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(tree NONE)
include($SOURCE/cmake/WinePrefix.cmake)
add_custom_target(uses ALL COMMAND \${CMAKE_CROSSCOMPILING_EMULATOR} ${1:-program.exe})
add_dependencies(uses qv_wine_prefix)
EOF
  cmake -S "$WORK/tree" -B "$WORK/tree/build" -G Ninja >"$WORK/configure.log" 2>&1 ||
    fail "the project did not configure: $(cat "$WORK/configure.log")"
}
# Builds it with WINEPREFIX and HOME elsewhere (HOME an empty folder), and
# TMPDIR set.
build_tree() {
  mkdir -p "$WORK/home"
  WINEPREFIX="$WORK/elsewhere" HOME="$WORK/home" TMPDIR="$WORK" \
    cmake --build "$WORK/tree/build" >"$WORK/build.log" 2>&1
}
# True when the prefix is made, whole (its registry on disk) and not the one
# before, after that many makings in all, and the tree's wine program ran
# in it, with its wine server's folder inside it; HOME is still empty.
made() {  # how many makings there were in all
  local prefix="$WORK/tree/build/wineprefix"
  [ -f "$prefix/quorvelix.made" ] && [ ! -e "$prefix/drive_c/old" ] &&
    [ -s "$prefix/system.reg" ] && [ -s "$prefix/user.reg" ] && [ -s "$prefix/userdef.reg" ] &&
    [ "$(grep -c '^wineboot ' "$STUB_LOG")" = "$1" ] &&
    [ "$(tail -n 1 "$STUB_LOG")" = "run $prefix $prefix" ] &&
    [ -z "$(ls -A "$WORK/home")" ]
}

# The tree's prefix: the build makes it before the tree's wine runs anything,
# in the tree whatever WINEPREFIX, HOME and TMPDIR say, once, whole (the
# making returns once the server has written the registry) and without
# writing into HOME; deleted by hand, the next build makes it; a making
# killed part-way (SIGKILL to its process group: nothing of it can clean
# up), while wine boots the prefix or while its server has not yet written
# the registry, leaves no mark, and the next build removes what it left and
# makes it again.
group_prefix() {
  rm "$WORK/bin/cmake" "$WORK/bin/ctest"
  tree
  build_tree || fail "the first build failed: $(cat "$WORK/build.log")"
  made 1 || fail "the first build did not make the prefix: $(cat "$STUB_LOG"; ls -A "$WORK/home")"
  build_tree || fail "the second build failed: $(cat "$WORK/build.log")"
  made 1 || fail "a second build made the prefix again: $(cat "$STUB_LOG")"

  rm -rf "$WORK/tree/build/wineprefix"
  build_tree || fail "the build after a deletion failed: $(cat "$WORK/build.log")"
  made 2 || fail "the build after a deletion did not make the prefix: $(cat "$STUB_LOG")"

  local at makings=2 build making
  for at in wineboot wineserver; do
    rm -rf "$WORK/tree/build/wineprefix"
    set -m
    STUB_HOLD_AT=$at build_tree </dev/null &
    build=$!
    set +m
    read -r -u 7 _ making
    kill -KILL -- "-$making"
    wait "$build" && fail "a build whose making was killed in $at passed"
    [ ! -e "$WORK/tree/build/wineprefix/quorvelix.made" ] || fail "a making killed in $at left a mark"
    [ -e "$WORK/tree/build/wineprefix/drive_c/half" ] || fail "the making killed in $at left no half-made prefix"
    touch "$WORK/tree/build/wineprefix/drive_c/old"
    build_tree || fail "the build after a making killed in $at failed: $(cat "$WORK/build.log")"
    makings=$((makings + 2))
    made "$makings" || fail "the build after a making killed in $at did not make the prefix afresh: $(cat "$STUB_LOG")"
  done
}

# The processes of the tree's prefix that run, a process id a line: each
# with the prefix as its WINEPREFIX, as every wine command of the tree and
# all that it starts has (wine's server and services too).
prefix_pids() {
  local file pid
  for file in $(grep -lzxF -e "WINEPREFIX=$WORK/tree/build/wineprefix" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${file#/proc/} pid=${pid%/environ}
    ! running "$pid" || echo "$pid"
  done
}
# Those processes as "PID (NAME), ...", or nothing.
prefix_processes() {
  local pid stat name list=""
  for pid in $(prefix_pids); do
    stat_of "$pid" || continue
    name=${stat#*(} name=${name%) *}
    list+="${list:+, }$pid (${name//$'\n'/?})"
  done
  echo "$list"
}
# Waits until a process has ended, for that many seconds at most: false
# then.
ended_within() {  # seconds, pid
  local until=$((SECONDS + $1))
  while running "$2"; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}
# A making that a stop or its bound ended: once the test's command that ran
# it (its status in got) and the making itself have ended, which the
# command may do first, well within a bound that only a hang reaches,
# nothing of the prefix runs and there is no mark. False when they did not
# end.
ended_making() {  # what, the command (a child of the test's), the making
  local left
  if ! ended_within "$STUB_BOUND" "$2" || ! ended_within "$STUB_BOUND" "$3"; then
    fail "$1 did not end within $STUB_BOUND s: $(prefix_processes)"
    kill_own
    return 1
  fi
  wait "$2"
  got=$?
  left=$(prefix_processes)
  [ -z "$left" ] || { fail "$1 left running: $left"; kill_own; }
  [ ! -e "$WORK/tree/build/wineprefix/quorvelix.made" ] || fail "$1 left a mark"
}
# The making run alone, as ninja runs it (wine.sh make, with the tree's
# wine), in the environment of build_tree, as the process itself: its
# standard error in $WORK/making.err, or in the file given.
making_alone() {  # wine.sh [standard error]
  mkdir -p "$WORK/home"
  WINEPREFIX="$WORK/elsewhere" HOME="$WORK/home" TMPDIR="$WORK" \
    exec bash "$1" make "$WORK/tree/build/wineprefix" "$WORK/bin/wine" 2>"${2:-$WORK/making.err}"
}

# A stop of the making ends it at once, whatever its wine commands do with
# the signal: the making, held at a moment of its own (a wine command deaf
# to stops, the prefix's server up in a session of its own), is stopped by
# SIGINT to the build's process group (a terminal's Ctrl-C to `cmake
# --build`, which ninja passes to the making's group) or, run alone, by a
# signal to its process group or to the script, or to its group once its
# standard error is a pipe that nothing reads any more (ninja, stopped,
# closes its end before it waits for the making), where what it writes
# raises SIGPIPE. It ends well within the bound (which only a hang
# reaches) with nothing of the prefix running and no mark, run alone with
# the signal's status and a line that says so (lost in the closed pipe);
# the next making (each case's, and a last build's) removes what it left
# and makes the prefix, in which the tree's wine program runs. The cases, a
# line each: the moment, the signal, to whom.
PREFIX_STOPS="\
wineboot|INT|build
wineboot|TERM|script
cmd|HUP|group
cmd|INT|script
cmd|TERM|pipe
wineserver|TERM|build
wineserver|INT|group
wineserver|HUP|pipe"
group_prefix_stop() {
  rm "$WORK/bin/cmake" "$WORK/bin/ctest"
  tree
  local at signal whom started making group name reader makings=0
  local prefix="$WORK/tree/build/wineprefix"
  while IFS='|' read -r at signal whom; do
    name="the making stopped by SIG$signal to the $whom at $at"
    set -m
    case $whom in
      build) STUB_HOLD_AT=$at build_tree </dev/null & ;;
      pipe)
        mkfifo "$WORK/pipe"
        exec {reader}<>"$WORK/pipe"
        STUB_HOLD_AT=$at making_alone "$SOURCE/cmake/wine.sh" "$WORK/pipe" </dev/null {reader}>&- &
        ;;
      *) STUB_HOLD_AT=$at making_alone "$SOURCE/cmake/wine.sh" </dev/null & ;;
    esac
    started=$!
    set +m
    read -r -u 7 making group
    case $whom in
      build) kill -"$signal" -- "-$started" ;;
      pipe)
        exec {reader}>&-
        rm "$WORK/pipe"
        kill -"$signal" -- "-$group"
        ;;
      group) kill -"$signal" -- "-$group" ;;
      script) kill -"$signal" "$making" ;;
    esac
    makings=$((makings + 1))
    ended_making "$name" "$started" "$making" || continue
    if [ "$whom" = build ]; then
      [ "$got" != 0 ] || fail "$name passed"
    else
      [ "$got" = $((128 + $(kill -l "$signal"))) ] || fail "$name ended with status $got"
      [ "$whom" = pipe ] || [ "$(tail -n 1 "$WORK/making.err")" = "wine.sh: the making of the wine prefix $prefix was stopped by SIG$signal; its wine processes are ended" ] ||
        fail "$name said: $(cat "$WORK/making.err")"
    fi
  done <<<"$PREFIX_STOPS"
  build_tree || fail "the build after the stops failed: $(cat "$WORK/build.log")"
  made $((makings + 1)) || fail "the build after the stops did not make the prefix: $(cat "$STUB_LOG")"
}

# A wine command of the making that never ends fails the making once it has
# run the step's bound (here a copy of wine.sh with a bound of 2 s): the
# making says what did not end and what ran then, ends the prefix's
# processes and fails, with no mark; the next build makes the prefix.
group_prefix_bound() {
  rm "$WORK/bin/cmake" "$WORK/bin/ctest"
  tree
  local prefix="$WORK/tree/build/wineprefix" said making
  sed 's/^step_bound=.*/step_bound=2/' "$SOURCE/cmake/wine.sh" >"$WORK/wine.sh"
  STUB_HOLD_AT=wineboot making_alone "$WORK/wine.sh" </dev/null &
  making=$!
  read -r -u 7 _
  ended_making "the making held at wineboot" "$making" "$making" || return
  [ "$got" = 1 ] || fail "the making held at wineboot ended with status $got: $(cat "$WORK/making.err")"
  said=$(head -n 1 "$WORK/making.err")
  [[ "$said" == "wine.sh: the wine prefix $prefix could not be made: \"$WORK/bin/wine wineboot -i\" did not end within 2 s (running then: "*"); what wine said:" ]] ||
    fail "the making held at wineboot said: $(cat "$WORK/making.err")"
  build_tree || fail "the build after the making held at wineboot failed: $(cat "$WORK/build.log")"
  made 2 || fail "the build after the making held at wineboot did not make the prefix: $(cat "$STUB_LOG")"
}

# The making with the real wine (the Windows tree's, the argument), in the
# small project, stopped by SIGINT to the build's process group at moments
# of its own: while wineboot.exe boots the prefix and once explorer.exe
# (wine's desktop) runs, each seen among the prefix's processes, and while
# the making waits for the server's end (`wineserver -w`). That wait is
# held: a `wineserver` first on the PATH says so and holds it until it is
# killed (after $STUB_BOUND s it fails, saying so), so that however late a moment
# is seen, the stop comes while the making runs, at that wait at the
# latest. Each time, once the build and the making have ended, nothing of
# the prefix runs and there is no mark; the next build makes the prefix,
# with HOME still empty, and a wine program runs in it. The moments, a line
# each: name, the beginning of the name of the process that shows it (none
# for the held wait).
REAL_MOMENTS="\
booting|wineboot.exe
desktop|explorer.exe
waiting|"
# Whether a process of the tree's prefix has a name that begins so.
moment_seen() {  # name
  local pid name
  for pid in $(prefix_pids); do
    { IFS= read -r name <"/proc/$pid/comm"; } 2>/dev/null && [[ "$name" == "$1"* ]] && return 0
  done
  return 1
}
# The process id of the tree's making (wine.sh make PREFIX ...), if it runs.
making_of_tree() {
  local file
  for file in $(grep -lzxF -e "$WORK/tree/build/wineprefix" /proc/[0-9]*/cmdline 2>/dev/null); do
    if grep -qzxF -e make "$file" 2>/dev/null; then
      file=${file#/proc/}
      echo "${file%/cmdline}"
      return
    fi
  done
}
# Waits for the moment: false when the build ended or 600 s passed first
# (a whole making took 203 s at nice 19 beside 16 busy loops).
moment_reached() {  # the build, the beginning of a process's name or nothing
  local until=$((SECONDS + 600))
  while running "$1" && ((SECONDS < until)); do
    [ -z "$2" ] || ! moment_seen "$2" || return 0
    ! read -r -t 0.05 -u 7 _ || return 0
  done
  return 1
}
group_prefix_wine() {  # the wine
  local prefix="$WORK/tree/build/wineprefix" real moment shown name build making
  export PATH="$WORK/held:${PATH#"$WORK/bin:"}"
  real=$(command -v wineserver) || fail "no wineserver on the PATH"
  mkdir -p "$WORK/held"
  cat >"$WORK/held/wineserver" <<STUB
#!/usr/bin/env bash
if [ "\$*" = -w ] && [ -n "\${STUB_HOLD_WAIT:-}" ]; then
  echo waiting >"\$STUB_READY"
  sleep "\$STUB_BOUND" &
  wait \$!
  echo "wineserver: the making's wait for the server's end was held \$STUB_BOUND s and never ended" >&2
  exit 1
fi
exec $(printf '%q' "$real") "\$@"
STUB
  chmod +x "$WORK/held/wineserver"
  tree "cmd /c echo ran in the prefix"
  cmake -D QV_WINE="${1:?the wine to use}" "$WORK/tree/build" >>"$WORK/configure.log" 2>&1 ||
    fail "the project did not take the wine $1: $(cat "$WORK/configure.log")"
  while IFS='|' read -r moment shown; do
    name="the making stopped by SIGINT to the build's group while $moment"
    rm -rf "$prefix"
    # What an earlier making said it reached and then was stopped.
    while read -r -t 0.01 -u 7 _; do :; done
    set -m
    STUB_HOLD_WAIT=1 build_tree </dev/null &
    build=$!
    set +m
    if ! moment_reached "$build" "$shown" || ! making=$(making_of_tree) || [ -z "$making" ]; then
      fail "the making was not seen $moment: $(cat "$WORK/build.log")"
      kill_own
      continue
    fi
    kill -INT -- "-$build"
    ended_making "$name" "$build" "$making" || continue
    [ "$got" != 0 ] || fail "$name passed"
  done <<<"$REAL_MOMENTS"
  build_tree || fail "the build after the stops failed: $(cat "$WORK/build.log")"
  [ -f "$prefix/quorvelix.made" ] || fail "the build after the stops made no prefix: $(cat "$WORK/build.log")"
  tr -d '\r' <"$WORK/build.log" | grep -qx "ran in the prefix" || fail "no wine program ran in the prefix: $(cat "$WORK/build.log")"
  [ -z "$(ls -A "$WORK/home")" ] || fail "the making wrote into HOME: $(ls -A "$WORK/home")"
}

# The tree's wine refuses to run in a prefix that is not made, and says so.
group_unmade() {
  mkdir -p "$WORK/half/wineprefix/drive_c"
  : >"$WORK/half/CMakeCache.txt"
  local out
  out=$(bash "$SOURCE/cmake/wine.sh" run "$WORK/half/wineprefix" wine program.exe 2>&1)
  [ $? = 1 ] || fail "the tree's wine ran in a prefix that is not made"
  [ "$out" = "wine.sh: the tree's wine prefix $WORK/half/wineprefix is not made: build the tree first" ] ||
    fail "the tree's wine said: $out"
  [ ! -s "$STUB_LOG" ] || fail "wine ran: $(cat "$STUB_LOG")"
}

# wine.sh touches a tree's own prefix only: every other path is refused
# with status 2 and a message naming it, in every mode, and what stands
# there (a user's folder with a file in it, the folder the command runs in)
# is left as it was. A tree's prefix that is a symbolic link (to the user's
# folder, with a mark in it as a made prefix has) is refused, and so is a
# tree whose CMakeCache.txt is a link (to the user's file) or no regular
# file. Without arguments, with too few or with an unknown mode it says its
# usage.
group_refused() {
  local user="$WORK/user" tree="$WORK/tree" folder
  mkdir -p "$user/wineprefix" "$tree/wineprefix/sub" "$WORK/linked" "$WORK/cache-linked/wineprefix" \
    "$WORK/cache-folder/wineprefix" "$WORK/cache-folder/CMakeCache.txt"
  echo mine >"$user/file"
  echo mine >"$user/wineprefix/file"
  : >"$user/quorvelix.made"
  : >"$tree/CMakeCache.txt"
  echo mine >"$tree/wineprefix/sub/file"
  : >"$WORK/linked/CMakeCache.txt"
  ln -s "$user" "$WORK/linked/wineprefix"
  ln -s "$user/file" "$WORK/cache-linked/CMakeCache.txt"
  for folder in cache-linked cache-folder; do : >"$WORK/$folder/wineprefix/quorvelix.made"; done
  local before
  before=$(cd "$WORK" && find user tree linked cache-linked cache-folder -printf '%p %y %s\n' | sort)
  local path mode out got
  # The path as given, a line each; the run is in $user.
  local paths=("" "." "/" "$user" "$user/wineprefix" "wineprefix" "$tree/wineprefix/"
    "$tree/./wineprefix" "$tree/sub/../wineprefix" "$tree//wineprefix" "$HOME"
    "$WORK/linked/wineprefix" "$WORK/cache-linked/wineprefix" "$WORK/cache-folder/wineprefix")
  for path in "${paths[@]}"; do
    for mode in make run end start; do
      local args=("$mode" "$path")
      case $mode in make | start) args+=(wine) ;; run) args+=(wine program.exe) ;; esac
      out=$(cd "$user" && bash "$SOURCE/cmake/wine.sh" "${args[@]}" 2>&1)
      got=$?
      [ "$got" = 2 ] || fail "wine.sh $mode '$path' ended with status $got"
      [[ "$out" == "wine.sh: '$path' is not a build tree's wine prefix"* ]] ||
        fail "wine.sh $mode '$path' said: $out"
    done
  done
  [ "$(cat "$user/file" "$user/wineprefix/file" "$tree/wineprefix/sub/file")" = "$(printf 'mine\nmine\nmine')" ] ||
    fail "a refused path lost what stood there: $(ls -AR "$WORK")"
  [ "$(cd "$WORK" && find user tree linked cache-linked cache-folder -printf '%p %y %s\n' | sort)" = "$before" ] ||
    fail "a refused path changed what stood there: $(ls -AR "$WORK")"
  [ ! -s "$STUB_LOG" ] || fail "wine ran: $(cat "$STUB_LOG")"
  local usage="usage: wine.sh make PREFIX WINE | run PREFIX COMMAND... | start PREFIX WINE | end PREFIX"
  local call
  for call in "" "make" "make $tree/wineprefix" "run $tree/wineprefix" "end $tree/wineprefix wine" \
    "remove $tree/wineprefix wine"; do
    out=$(bash "$SOURCE/cmake/wine.sh" $call 2>&1)
    got=$?
    [ "$got" = 2 ] && [ "$out" = "$usage" ] || fail "wine.sh $call ended with status $got and said: $out"
  done
  [ -f "$tree/wineprefix/sub/file" ] || fail "a call without its arguments touched the prefix"
}

# The Windows tree's tests through windows_tests.py, with CTest itself, in a
# project of their own under the tree's wine (WinePrefix.cmake) and the
# stand-in wine, which runs each case's program, each case through
# run-gtest.sh as the tree's GoogleTest cases run. Only what wine names as
# its own failure runs again: a case that failed with wine's error of a
# process it could not set up, its own or one it started (the checker's
# tests start the checker), and one that printed its whole passing output
# and then the loader's failure in its exit; those pass the second time,
# are listed as passed only when run again, and their first output stays in
# CTest's log. A case that failed by itself fails the run and runs once: an
# assertion, a crash (after the case's start or before anything of its
# own), a stack overflow after a failed check that ended with the status 0,
# its own line at its exit after its passing output, a failure with no
# output, and a timeout. The same on a terminal (a pseudo-terminal of
# `script`), where CTest colours what it prints. More than ten cases that
# wine failed at once run not again, and a second run that runs fewer
# cases than it was given fails the run. How many times a case ran is
# CTest's count, from its log: a case that CTest ended may not have begun.
# Three parts, each a group of its own ("windows_retry PART") in the
# project made anew: every case of the table (cases), only what wine
# failed, on a pipe and on a terminal (again), and the two limits (limits).
# The cases of the table, a line each: name, how many runs it gets.
WINE_CASES="\
start|2
nested|2
exit|2
assert|1
crash|1
early-crash|1
overflow|1
own-exit|1
silent|1
timeout|1"
# The cases' program: what it prints and how it ends, by its behaviour and
# the number of its run (counted under the id).
case_program() {
  cat <<STUB
#!/usr/bin/env bash
behaviour=\$1 id=\$2
[ "\$behaviour" != exit ] || [ -z "\${STUB_TERMINAL:-}" ] || spied terminal
echo run >>"$WORK/runs/\$id"
run=\$(wc -l <"$WORK/runs/\$id")
passing() {
  printf '%s\n' "Running main() from gtest_main.cc" "[==========] Running 1 test from 1 test suite." \
    "[ RUN      ] Case.\$id" "[       OK ] Case.\$id (0 ms)" "[==========] 1 test from 1 test suite ran. (0 ms total)" \
    "[  PASSED  ] 1 test."
}
failing() {
  printf '%s\n' "[ RUN      ] Case.\$id" "case.cpp:9: Failure" "Expected equality of these values:"
}
start_failed() {
  echo "00\$1:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2
}
crashed() {
  echo "wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140002788 (thread 0024), starting debugger..." >&2
  exit 5
}
case "\$behaviour:\$run" in
  start:1)
    start_failed 24
    exit 1 ;;
  nested:1)
    failing
    printf '%s\n' "[  FAILED  ] Case.nested (0 ms)" "[  FAILED  ] 1 test, listed below:"
    start_failed 30
    exit 1 ;;
  exit:1)
    passing
    echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!" >&2
    exit 127 ;;
  assert:*)
    failing
    printf '%s\n' "[  FAILED  ] Case.assert (0 ms)" "[  FAILED  ] 1 test, listed below:"
    exit 1 ;;
  crash:*)
    echo "[ RUN      ] Case.crash"
    crashed ;;
  early-crash:*) crashed ;;
  overflow:*)
    failing
    echo "01a8:err:virtual:virtual_setup_exception stack overflow 1808 bytes addr 0x1700312a2 stack 0x208f0 (0x20000-0x21000-0x220000)" >&2
    exit 0 ;;
  own-exit:*)
    passing
    echo "case: a message of its own at its exit" >&2
    exit 3 ;;
  silent:*) exit 1 ;;
  timeout:*) exec sleep 600 ;;
esac
passing
STUB
}
# How many times CTest ran the case, by its log.
runs_of() {  # test name
  grep -c "^[0-9]*/[0-9]* Test: $1\$" "$WORK/cases/build/Testing/Temporary/LastTest.log"
}
# Runs windows_tests.py in the project with these further ctest arguments,
# and sets out to what it said and got to its status.
windows_tests() {  # ctest arguments...
  rm -rf "$WORK/runs"/*
  out=$(cd "$WORK/cases" && python3 "$SOURCE/scripts/windows_tests.py" build --test-dir build -j 8 "$@" 2>&1)
  got=$?
}
# The tests passed only when run again, as test-all.sh lists them.
retried() {
  python3 -B "$SOURCE/scripts/retried_tests.py" "$WORK/cases/build/Testing/Temporary/LastTest.log" | sort | tr '\n' ' '
}
# The project of the cases, configured and built.
cases_project() {
  local project="$WORK/cases" long
  rm "$WORK/bin/cmake" "$WORK/bin/ctest"
  mkdir -p "$project" "$WORK/runs"
  case_program >"$project/case.exe"
  chmod +x "$project/case.exe"
  # Besides the cases of the table: eleven that wine fails at once, and
  # three whose names (10,000 characters each, half of them dots) are too
  # long together for one of CTest's regular expressions; each fails once
  # with wine's start error.
  long=$(printf 'x.%.0s' {1..5000})
  cat >"$project/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(cases NONE)
enable_testing()
include($SOURCE/cmake/WinePrefix.cmake)
function(case name behaviour id)
  add_test(NAME \${name} COMMAND \${QV_GTEST_EMULATOR} \${CMAKE_CURRENT_SOURCE_DIR}/case.exe \${behaviour} \${id})
  set_tests_properties(\${name} PROPERTIES FIXTURES_REQUIRED qv_wine_server)
endfunction()
foreach(case $(cut -d'|' -f1 <<<"$WINE_CASES" | tr '\n' ' '))
  case(cases.\${case} \${case} \${case})
endforeach()
set_tests_properties(cases.timeout PROPERTIES TIMEOUT 2)
foreach(i RANGE 1 11)
  case(broken.\${i} start broken\${i})
endforeach()
foreach(i RANGE 1 3)
  case(long.\${i}.$long start long\${i})
endforeach()
EOF2
  { cmake -S "$project" -B "$project/build" -G Ninja && cmake --build "$project/build"; } >"$WORK/configure.log" 2>&1 ||
    fail "the project did not build: $(cat "$WORK/configure.log")"
}
# Every case of the table.
retry_cases() {
  local project="$WORK/cases" name runs
  windows_tests -R '^cases\.' --output-junit "$WORK/cases.xml"
  [ "$got" != 0 ] || fail "a run with failures of the cases' own passed: $out"
  while IFS='|' read -r name runs; do
    got=$(runs_of "cases\\.$name")
    [ "$got" = "$runs" ] || fail "the case $name ran $got times: $out"
  done <<<"$WINE_CASES"
  got=$(retried)
  [ "$got" = "cases.exit cases.nested cases.start " ] || fail "the cases listed as passed when run again: $got"
  grep -qx "== Run again: 3 tests that wine failed on its own (a failure of the case's own is never run again)" <<<"$out" &&
    grep -qx "  cases.exit: the system's loader failed in its exit, after its whole passing output" <<<"$out" &&
    grep -qx "  cases.nested: wine failed to start it or a program it starts" <<<"$out" &&
    grep -qx "  cases.start: wine failed to start it or a program it starts" <<<"$out" ||
    fail "the run did not say what it runs again: $out"
  for got in "0024:err:virtual" "0030:err:virtual" "Inconsistency detected by ld.so"; do
    [ "$(grep -c "$got" "$project/build/Testing/Temporary/LastTest.log")" = 1 ] || fail "CTest's log lost the first run's '$got'"
  done
  # The case's lines in the order written, its standard error among them.
  grep -A1 -x '\[  PASSED  \] 1 test\.' "$project/build/Testing/Temporary/LastTest.log" |
    grep -qx "case: a message of its own at its exit" || fail "CTest's log does not hold own-exit's lines in their order"
  got=$(python3 -c 'import sys, xml.etree.ElementTree as ET
cases = sorted(ET.parse(sys.argv[1]).getroot().iter("testcase"), key=lambda c: c.get("name"))
print(" ".join("%s=%s" % (c.get("name"), c.get("status")) for c in cases if c.get("name").startswith("cases.")))' \
    "$WORK/cases.xml")
  [ "$got" = "cases.assert=fail cases.crash=fail cases.early-crash=fail cases.exit=run cases.nested=run cases.overflow=fail cases.own-exit=fail cases.silent=fail cases.start=run cases.timeout=fail" ] ||
    fail "the JUnit report says: $got"
}
# Only what wine failed: the run passes, and lists both; the same on a
# terminal, where CTest colours what it prints.
retry_again() {
  local project="$WORK/cases" name how
  for how in pipe terminal; do
    if [ "$how" = pipe ]; then
      windows_tests -R '^cases\.(start|exit)$'
    else
      rm -rf "$WORK/runs"/*
      out=$(cd "$project" && STUB_TERMINAL=1 script -qefc "python3 $(printf '%q' "$SOURCE/scripts/windows_tests.py") build --test-dir build -j 8 -R '^cases\.(start|exit)\$'" /dev/null </dev/null 2>&1)
      got=$?
    fi
    [ "$got" = 0 ] || fail "a run on a $how whose failures were wine's alone failed: $out"
    for name in start exit; do
      [ "$(runs_of "cases\\.$name")" = 2 ] || fail "on a $how, the case $name ran $(runs_of "cases\\.$name") times: $out"
    done
    [ "$(retried)" = "cases.exit cases.start " ] || fail "on a $how, the cases listed as passed when run again: $(retried)"
  done
}
# More than ten at once: wine looks broken, and none runs again. A list
# too long for one regular expression: the second run runs none, and the
# run fails.
retry_limits() {
  local i
  windows_tests -R '^broken\.'
  [ "$got" != 0 ] || fail "a run with eleven cases that wine failed at once passed: $out"
  grep -qx "== Not run again: 11 tests that wine failed on its own at once, more than 10: wine looks broken" <<<"$out" ||
    fail "the run with eleven cases that wine failed did not say so: $out"
  for i in {1..11}; do
    [ "$(runs_of "broken\\.$i")" = 1 ] || fail "the case broken.$i ran $(runs_of "broken\\.$i") times"
  done
  windows_tests -R '^long\.'
  [ "$got" != 0 ] || fail "a run whose second run ran none of its cases passed: $(tail -n 3 <<<"$out" | cut -c1-300)"
  grep -q "^== The second run ran 0 of the 3 tests it was given; not run: " <<<"$out" ||
    fail "the run did not say that its second run ran none: $(grep '^==' <<<"$out" | cut -c1-300)"
}
group_windows_retry() {  # part: cases, again or limits
  declare -F "retry_${1:-}" >/dev/null || { fail "no part of windows_retry named '${1:-}'"; return; }
  cases_project
  "retry_$1"
  [ -z "$(find "$SOURCE/scripts" -name __pycache__)" ] || fail "windows_tests.py wrote bytecode beside the scripts"
}

# The tree's Python tests write nothing beside the sources, whatever the
# environment says: a project of its own with one test through the tree's
# helper (qv_add_python_test), which imports a module beside it and starts
# a second interpreter that imports another, run by CTest with
# PYTHONDONTWRITEBYTECODE unset and then empty. The project has no
# programs: a GoogleTest target of its own spares it the tree's making of
# GoogleTest (a C++ compiler's detection and a build of its sources).
group_bytecode() {
  local project="$WORK/python" setting found
  rm "$WORK/bin/cmake" "$WORK/bin/ctest"
  mkdir -p "$project"
  cat >"$project/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(python NONE)
add_library(GTest::gtest_main INTERFACE IMPORTED)
include($SOURCE/cmake/QuorvelixTargets.cmake)
enable_testing()
qv_add_python_test(NAME imports COMMAND \${CMAKE_CURRENT_SOURCE_DIR}/main.py)
EOF2
  cat >"$project/main.py" <<'STUB'
import os, subprocess, sys
import first
here = os.path.dirname(os.path.abspath(__file__))
sys.exit(subprocess.call([sys.executable, "-c", "import second"], cwd=here) + first.STATUS)
STUB
  echo 'STATUS = 0' >"$project/first.py"
  : >"$project/second.py"
  cmake -S "$project" -B "$WORK/python-build" -G Ninja >"$WORK/configure.log" 2>&1 ||
    fail "the project did not configure: $(cat "$WORK/configure.log")"
  for setting in "-u PYTHONDONTWRITEBYTECODE" "PYTHONDONTWRITEBYTECODE="; do
    env $setting ctest --test-dir "$WORK/python-build" >"$WORK/ctest.log" 2>&1 ||
      fail "the test failed with $setting: $(cat "$WORK/ctest.log")"
    found=$(find "$project" -name __pycache__ -o -name '*.pyc')
    [ -z "$found" ] || fail "the test wrote with $setting: $found"
  done
}

# These tests stopped, as a stopped run of test-all.sh stops them, while a
# nested run's stand-in runs outside the test's process group: a group run
# as CTest runs it, here in a session of its own (as in test-all.sh's job),
# its output a pipe, once the stand-in of the moment (STUB_SPY_AT) said
# through the fifo that it runs; it then stays there, deaf to stops (as the
# stubborn child is to SIGTERM). The pipe's reader is gone before the stop
# comes, as CTest is when the stop ends it first. The stops: SIGTERM to
# every process group of its session (what test-all.sh's stop sends), SIGINT
# to its process group (a terminal's Ctrl-C) and SIGTERM to the script
# alone; on the terminal of `script`, only the first two, which reach
# `script` (the script's trap waits for the command it runs, which waits for
# the held case). The test ends with the signal's status, and as soon as it
# has ended nothing that it started runs, in whatever session or process
# group, and nothing is left in its TMPDIR. The moments, a line each: name,
# the group stopped, the stops, what runs outside the test's process group
# then. Each is a group of its own ("stopped NAME").
STOPPED="\
packages|installing INT-group|TERM-session INT-group TERM-script|the installing's package manager and its step (a sleep) ran in a nested run's job
held|stop building|TERM-session INT-group TERM-script|a held stand-in and its children (one in a process group of its own) ran in a nested run's job
making|prefix|TERM-session INT-group TERM-script|a wine command of a making of the wine prefix ran in the session that the making gave it
terminal|windows_retry again|TERM-session INT-group|a case ran on the terminal of script, in a session of its own"
group_stopped() {  # moment
  local line moment group stops what how name reader tests spied pid pgroup session got
  line=$(grep "^${1:-}|" <<<"$STOPPED") || { fail "no moment named '${1:-}'"; return; }
  IFS='|' read -r moment group stops what <<<"$line"
  for how in $stops; do
    name=$moment-$how
    mkdir -p "$WORK/$name.tmp"
    # Its output goes to a pipe, as CTest's, whose reader is gone when the
    # stop comes, as CTest is when a stop ends it first. The reader is
    # killed: on a starved machine it may still be the subshell that has
    # the test's traps (bash resets them before it runs cat), and a SIGTERM
    # there was lost, the wait for the reader never ending.
    exec 8> >(exec cat >"$WORK/$name.out")
    reader=$!
    # The PATH without this test's stand-ins; a subshell, not a command run
    # in the background, which would start with SIGINT ignored.
    (export PATH="${PATH#"$WORK/bin:"}" TMPDIR="$WORK/$name.tmp" STUB_SPY="$STUB_READY" STUB_SPY_AT="$moment"
      exec setsid bash "$HERE/test_common.sh" $group) </dev/null >&8 2>&1 8>&- &
    tests=$!
    exec 8>&-
    read -r -u 7 spied pid pgroup session
    [ "$pgroup" != "$tests" ] || fail "in the test '$group', the $spied stand-in ran in the test's process group"
    kill -KILL "$reader"
    wait "$reader"
    case $how in
      TERM-session) signal_session TERM "$tests" ;;
      INT-group) kill -INT -- "-$tests" ;;
      TERM-script) kill -TERM "$tests" ;;
    esac
    wait "$tests"
    got=$?
    own_processes
    if [ -n "$found" ]; then
      fail "the test '$group', stopped ($how) while $what, left running: $found"
      kill_own
    fi
    [ "$got" = "$([ "${how%-*}" = INT ] && echo 130 || echo 143)" ] ||
      fail "the test '$group', stopped ($how), ended with status $got: $(cat "$WORK/$name.out")"
    [ -z "$(ls -A "$WORK/$name.tmp")" ] || fail "the test '$group', stopped ($how), left: $(ls -A "$WORK/$name.tmp")"
  done
}

# Each group function but those of cases, parts and moments (installing,
# stop, stop_verdict, stopped, windows_retry), and each of those; and but
# prefix_wine, which the Windows tree runs with its wine.
groups() {
  declare -F | sed -n 's/^declare -f group_//p' | grep -vxE 'installing|stop|stop_verdict|stopped|windows_retry|prefix_wine'
  cut -d'|' -f1-2 <<<"$INSTALLING" | sed 's/|/-/; s/^/installing /'
  cut -d'|' -f1 <<<"$STOPS" | sed 's/^/stop /'
  cut -d'|' -f1 <<<"$VERDICT_STOPS" | sed 's/^/stop_verdict /'
  declare -F | sed -n 's/^declare -f retry_/windows_retry /p'
  cut -d'|' -f1 <<<"$STOPPED" | sed 's/^/stopped /'
}
if [ "${1:-}" = --groups ]; then
  groups
  exit 0
fi
if ! declare -F "group_${1:-}" >/dev/null; then
  echo "usage: $0 --groups | GROUP (one of: $(groups | tr '\n' ,))" >&2
  exit 2
fi
set_up
"group_$1" "${@:2}"
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "every case of $* passed"
