#!/usr/bin/env bash
# The scripts' shared steps (scripts/common.sh) and whole runs of
# scripts/test-all.sh, against stand-ins for wine, cmake and ctest: a prefix
# "works" when the stand-in wineboot has left its mark in it, so a half-made
# prefix, one that cannot be made, two runs making one at the same time and
# runs stopped by signals can be shown without a real wine.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SCRIPTS="$(cd "$HERE/../../scripts" && pwd)"
COMMON="$SCRIPTS/common.sh"
WORK="$(mktemp -d)"
# Lingering stand-ins (see STUB_LINGER) are ended with the test.
trap 'kill $(cat "$WORK/lingering" 2>/dev/null) 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins: wineboot makes the prefix (STUB_BOOT=ok) or leaves it half made
# (STUB_BOOT=half, status 53, as a real one does); a second wineboot on the
# same prefix while one runs is a clash, recorded in $WORK/clash. "wine
# program" stands for a test run's wine program, which fails when its prefix
# is ended (wineserver -k) or moved while it runs; "wine cmd /c pause" waits
# for the end of its input, its process id in $STUB_IDLE. With STUB_LINGER=<seconds>, each leaves a process
# behind, in a session of its own, that keeps the descriptors it inherited
# for that long, as the wine server that the first wine command starts does.
# With STUB_NO_START set, wine and wineboot do not start at all.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/linger" <<'STUB'
#!/usr/bin/env bash
if [ -n "${STUB_LINGER:-}" ]; then
  setsid sleep "$STUB_LINGER" </dev/null >/dev/null 2>&1 &
  echo "$!" >>"$STUB_LINGERING"
fi
[ -z "${STUB_NO_START:-}" ] || { echo "wine: could not exec the wine loader" >&2; exit 1; }
STUB
cat >"$WORK/bin/wineboot" <<'STUB'
#!/usr/bin/env bash
echo "wineboot $*" >>"$STUB_LOG"
. linger
mkdir "$WINEPREFIX.busy" 2>/dev/null || { touch "$STUB_CLASH"; exit 99; }
sleep "${STUB_SLOW:-0}"
mkdir -p "$WINEPREFIX/drive_c"
status=0
if [ "${STUB_BOOT:-ok}" = ok ]; then touch "$WINEPREFIX/drive_c/kernel32.dll"; else status=53; fi
rmdir "$WINEPREFIX.busy"
exit "$status"
STUB
cat >"$WORK/bin/wine" <<'STUB'
#!/usr/bin/env bash
. linger
[ -f "$WINEPREFIX/drive_c/kernel32.dll" ] || { echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 53; }
if [ "$1" = program ]; then  # a program of a test run: seconds, result file
  echo "running" >"$3"
  echo "$$" >"$3.pid"
  echo "$3 started" >>"$STUB_LOG"
  for _ in $(seq "$(($2 * 10))"); do
    if grep -qxF "$WINEPREFIX" "$STUB_KILLS" 2>/dev/null || [ ! -f "$WINEPREFIX/drive_c/kernel32.dll" ]; then
      echo "lost its prefix" >"$3"
      exit 1
    fi
    sleep 0.1
  done
  echo "ran" >"$3"
  echo "$3 ended" >>"$STUB_LOG"
  exit 0
fi
if [ "$*" = "cmd /c pause" ]; then
  echo "$$" >"${STUB_IDLE:-/dev/null}"
  exec cat >/dev/null
fi
# The check: a prefix marked broken fails it, and so does the first check
# of a run with STUB_FAIL_ONCE (as wine that cannot start a process does).
[ -f "$WINEPREFIX/drive_c/broken" ] && { echo "wine: the stand-in prefix is broken" >&2; exit 53; }
if [ -n "${STUB_FAIL_ONCE:-}" ] && [ ! -e "$STUB_FAIL_ONCE" ]; then
  touch "$STUB_FAIL_ONCE"
  echo "wine: failed to start the process" >&2
  exit 1
fi
exit 0
STUB
# Ends every wine process of the prefix: the stand-in programs see it.
cat >"$WORK/bin/wineserver" <<'STUB'
#!/usr/bin/env bash
echo "wineserver $*" >>"$STUB_LOG"
[ "$1" = -k ] && echo "$WINEPREFIX" >>"$STUB_KILLS"
exit 0
STUB
# cmake configures and builds nothing; ctest runs the Windows tree's tests
# as one wine program of STUB_TEST_SECONDS, whose result goes to
# <checkout>/windows.result, and the other trees' tests at once.
printf '#!/usr/bin/env bash\nexit 0\n' >"$WORK/bin/cmake"
cat >"$WORK/bin/ctest" <<'STUB'
#!/usr/bin/env bash
[ "$2" = windows ] || exit 0
exec wine program "${STUB_TEST_SECONDS:-0}" "$PWD/windows.result"
STUB
chmod +x "$WORK/bin/"*
export PATH="$WORK/bin:$PATH" STUB_LOG="$WORK/log" STUB_CLASH="$WORK/clash"
export STUB_LINGERING="$WORK/lingering" STUB_KILLS="$WORK/kills"
export QV_WINE_HOLD_PID=none  # no idle wine process in these runs
export QV_WINE_CHECK_PAUSE=0.1

# Runs prepare_wine for a prefix in a shell of its own: its status, its
# standard error in $WORK/err.
prepare() {  # prefix
  (export WINEPREFIX="$1"; source "$COMMON"; prepare_wine) 2>"$WORK/err"
}

# A run that uses the prefix: prepare_wine, then a wine program of the given
# seconds, whose result goes to $WORK/<name>.result; the run's standard error
# goes to $WORK/<name>.err, and its end is logged.
use() {  # name, prefix, seconds
  (export WINEPREFIX="$2"; source "$COMMON"; prepare_wine &&
    run_job --wine wine program "$3" "$WORK/$1.result"; echo "$1 ended" >>"$STUB_LOG") 2>"$WORK/$1.err"
}

# A checkout of its own for whole runs: the real test-all.sh and its
# scripts, and stand-ins for the package installer and the format check.
checkout() {  # name
  mkdir -p "$WORK/$1/scripts"
  cp "$SCRIPTS/common.sh" "$SCRIPTS/test-all.sh" "$SCRIPTS/skipped_tests.py" "$SCRIPTS/retried_tests.py" "$WORK/$1/scripts/"
  printf '#!/usr/bin/env bash\nexit 0\n' | tee "$WORK/$1/scripts/install-deps.sh" >"$WORK/$1/scripts/check-format.sh"
}

# Starts a whole run of test-all.sh in a checkout of that name (made here),
# in a session of its own as a terminal's command is, with the idle wine
# process (its process id in $WORK/<name>.idle), and its temporary files in
# $WORK/<name>.tmp; its output goes to $WORK/<name>.out and .err. Sets run to
# the script's process id.
full_run() {  # name, prefix
  checkout "$1"
  mkdir -p "$WORK/$1.tmp"
  (unset QV_WINE_HOLD_PID; export WINEPREFIX="$2" TMPDIR="$WORK/$1.tmp" STUB_IDLE="$WORK/$1.idle"
    exec setsid bash "$WORK/$1/scripts/test-all.sh" >"$WORK/$1.out" 2>"$WORK/$1.err") &
  run=$!
}

# Waits until the run of that name runs its wine program.
running() {  # name
  for _ in $(seq 100); do [ "$(cat "$WORK/$1.result" 2>/dev/null)" = running ] && return 0; sleep 0.1; done
  return 1
}

# Whether a process runs (a process that has ended may stay a zombie for a
# while, until whoever adopted it reaps it).
alive() {  # pid
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

# Waits up to 5 s for no run to hold the prefix's lock: a run's hold ends
# within half a second of the run.
released() {  # lock file
  flock -w 5 "$1" true
}

# Waits up to 3 s for the lock file to hold no note: a run's note goes within
# half a second of its end.
notes_gone() {  # lock file
  for _ in $(seq 30); do [ -s "$1" ] || return 0; sleep 0.1; done
  return 1
}

# A missing prefix is made; a working one is then left alone.
: >"$STUB_LOG"
prepare "$WORK/fresh" || fail "a fresh prefix was not made: $(cat "$WORK/err")"
prepare "$WORK/fresh" || fail "a working prefix was refused"
[ "$(grep -c wineboot "$STUB_LOG")" = 1 ] || fail "wineboot ran $(grep -c wineboot "$STUB_LOG") times for a new prefix checked twice"
[ -s "$WORK/err" ] && fail "a working prefix drew: $(cat "$WORK/err")"

# A half-made prefix is put aside and made afresh.
mkdir -p "$WORK/half/drive_c" && touch "$WORK/half/drive_c/old-file"
prepare "$WORK/half" || fail "a half-made prefix was not mended: $(cat "$WORK/err")"
[ -f "$WORK/half/drive_c/kernel32.dll" ] || fail "the mended prefix does not work"
[ -f "$WORK/half.broken/drive_c/old-file" ] || fail "the broken prefix was not kept as <prefix>.broken"
grep -q "does not work; making it afresh" "$WORK/err" || fail "the repair was not said: $(cat "$WORK/err")"

# A prefix that cannot be made: one message that names the prefix, the
# command that failed and what to try; the script stops.
mkdir -p "$WORK/bad/drive_c"
if STUB_BOOT=half prepare "$WORK/bad"; then fail "a prefix that never works was accepted"; fi
stopped=$(grep -c '^STOPPED: ' "$WORK/err")
[ "$stopped" = 1 ] || fail "$stopped stop messages for a prefix that never works"
for part in "$WORK/bad " "'wine cmd /c exit 0' ended with status 53" "Try "; do
  grep -qF "$part" "$WORK/err" || fail "the stop message lacks \"$part\": $(cat "$WORK/err")"
done
[ -d "$WORK/bad/drive_c" ] && [ ! -e "$WORK/bad.broken" ] && [ ! -e "$WORK/bad.aside" ] ||
  fail "a prefix was moved although a fresh one did not work either"

# A wine that does not start at all, beside a working prefix: said so, and
# the prefix stays where it is, as it was.
mkdir -p "$WORK/nostart/drive_c" && touch "$WORK/nostart/drive_c/kernel32.dll" "$WORK/nostart/drive_c/mine"
if STUB_NO_START=1 prepare "$WORK/nostart"; then fail "a wine that does not start was accepted"; fi
grep -q "^STOPPED: wine itself does not start: .* the wine prefix $WORK/nostart is left as it was\. " "$WORK/err" ||
  fail "a wine that does not start said: $(cat "$WORK/err")"
[ -f "$WORK/nostart/drive_c/mine" ] && [ ! -e "$WORK/nostart.broken" ] && [ ! -e "$WORK/nostart.aside" ] ||
  fail "a working prefix was moved because wine did not start"

# A lock that cannot be written beside a working prefix (here a folder;
# an immutable file is alike): the message says so.
mkdir -p "$WORK/locked/drive_c" "$WORK/locked.lock" && touch "$WORK/locked/drive_c/kernel32.dll"
if prepare "$WORK/locked"; then fail "a lock that cannot be written was accepted"; fi
[[ "$(cat "$WORK/err")" == "STOPPED: the wine prefix $WORK/locked cannot be used: its lock $WORK/locked.lock cannot be written (Is a directory). Make it writable again "* ]] ||
  fail "a lock that cannot be written said: $(cat "$WORK/err")"

# A prefix in a folder that cannot be made: the same one message.
touch "$WORK/plain-file"
if prepare "$WORK/plain-file/prefix"; then fail "a prefix under a plain file was accepted"; fi
[ "$(grep -c "^STOPPED: the wine prefix $WORK/plain-file/prefix cannot be used: its folder $WORK/plain-file cannot be made (" "$WORK/err")" = 1 ] ||
  fail "a prefix that cannot be made said: $(cat "$WORK/err")"

# Two runs that find no prefix at the same time: one makes it, the other
# waits for it; neither makes it beside the other.
rm -f "$STUB_CLASH"
STUB_SLOW=1 prepare "$WORK/shared" & first=$!
STUB_SLOW=1 prepare "$WORK/shared" & second=$!
wait "$first" || fail "the first of two side-by-side runs failed"
wait "$second" || fail "the second of two side-by-side runs failed"
[ -e "$STUB_CLASH" ] && fail "two runs made the prefix at the same time"

# A run that finds the lock taken (by a run making or repairing the prefix)
# says so once, naming the run that holds it as its note in the lock file
# does (but not a run that has ended); the waiting run's own note goes when
# it ends.
mkdir -p "$WORK/waited/drive_c" && touch "$WORK/waited/drive_c/kernel32.dll"
exec {held}>>"$WORK/waited.lock"
flock "$held"
sleep 0 & gone=$!
wait "$gone"
printf 'process %s (scripts of /ended/checkout)\nprocess %s (scripts of /some/checkout)\n' "$gone" "$$" >"$WORK/waited.lock"
: >"$WORK/err"
prepare "$WORK/waited" {held}>&- & waiting=$!  # the lock is the test's alone
for _ in $(seq 300); do grep -q Waiting "$WORK/err" && break; sleep 0.1; done
: >"$WORK/waited.lock"
exec {held}>&-
wait "$waiting" || fail "the run that waited failed: $(cat "$WORK/err")"
[ "$(cat "$WORK/err")" = "Waiting for the wine prefix $WORK/waited: process $$ (scripts of /some/checkout) is making or repairing it; this run goes on when that is done." ] ||
  fail "a run that waited said: $(cat "$WORK/err")"
released "$WORK/waited.lock" || fail "a run that ended still holds the lock"
notes_gone "$WORK/waited.lock" || fail "a run's note outlived it: $(cat "$WORK/waited.lock")"

# The wine server that the check starts outlives prepare_wine but must not
# hold the lock: the lock is free when the run ends, and a second run does
# not wait.
STUB_LINGER=30 prepare "$WORK/lingering-prefix" || fail "a prefix was not made: $(cat "$WORK/err")"
[ -s "$STUB_LINGERING" ] || fail "the stand-ins left no process behind"
released "$WORK/lingering-prefix.lock" || fail "a wine process started by prepare_wine holds the lock"
timeout 10 bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/lingering-prefix'" ||
  fail "a second prepare_wine waited for a wine process of the first"
grep -q "^Waiting" "$WORK/err" && fail "a second prepare_wine waited: $(cat "$WORK/err")"

# A check that fails once, while another run uses the prefix: the prefix is
# checked again and goes on working; the other run's program runs to its end,
# nothing is ended or moved, and the failure is said.
prepare "$WORK/busy" || fail "a prefix was not made: $(cat "$WORK/err")"
released "$WORK/busy.lock" || fail "a run that ended still holds the lock"
: >"$STUB_LOG"
rm -f "$WORK/first.result"
rm -f "$WORK/first.result"
use first "$WORK/busy" 2 & first=$!
running first || fail "the first run never ran its program"
flock -n "$WORK/busy.lock" true && fail "a run using the prefix does not hold its lock"
STUB_FAIL_ONCE="$WORK/failed-once" use second "$WORK/busy" 0 || fail "a check that failed once stopped the run: $(cat "$WORK/second.err")"
wait "$first" || fail "the run using the prefix failed: $(cat "$WORK/first.err")"
[ "$(cat "$WORK/first.result" 2>/dev/null)" = ran ] || fail "the run using the prefix lost its program"
[ "$(cat "$WORK/second.result" 2>/dev/null)" = ran ] || fail "the run whose check failed once did not go on"
[ "$(cat "$WORK/second.err")" = "The check of the wine prefix $WORK/busy failed: 'wine cmd /c exit 0' ended with status 1 (wine: failed to start the process); checking again in 0.1 s." ] ||
  fail "a check that failed once said: $(cat "$WORK/second.err")"
grep -q wineserver "$STUB_LOG" && fail "a check that failed once ended the wine server"
[ -e "$WORK/busy.broken" ] && fail "a check that failed once moved the prefix aside"
released "$WORK/busy.lock" || fail "runs that ended still hold the lock"
notes_gone "$WORK/busy.lock" || fail "notes outlived their runs: $(cat "$WORK/busy.lock")"

# A prefix that stops working while another run uses it: the run that finds
# it broken waits, naming the run in the way, and makes it afresh only when
# that run has ended.
released "$WORK/busy.lock" || fail "a run that ended still holds the lock"
: >"$STUB_LOG"
rm -f "$WORK/first.result"
use first "$WORK/busy" 5 & first=$!
running first || fail "the first run never ran its program"
touch "$WORK/busy/drive_c/broken"
QV_WINE_CHECKS=1 use second "$WORK/busy" 0 || fail "the run that found the prefix broken failed: $(cat "$WORK/second.err")"
wait "$first" || fail "the run using the prefix failed: $(cat "$WORK/first.err")"
[ "$(cat "$WORK/first.result" 2>/dev/null)" = ran ] || fail "the prefix was pulled from under a run using it"
[ "$(grep -n -e 'first ended' -e 'wineserver -k' "$STUB_LOG" | cut -d: -f2 | tr '\n' ,)" = "first ended,wineserver -k," ] ||
  fail "the prefix was made afresh before the run using it ended: $(cat "$STUB_LOG")"
[ -f "$WORK/busy.broken/drive_c/broken" ] || fail "the broken prefix was not kept as <prefix>.broken"
waits=$(grep -c '^Waiting' "$WORK/second.err")
grep -Eq "^Waiting for the wine prefix $WORK/busy, which does not work here: it is in use by process [0-9]+ \(scripts of $(cd "$HERE/../.." && pwd)\)(, process [0-9]+ \(scripts of [^)]*\))*; this run makes it afresh when no other run uses it\.\$" "$WORK/second.err" &&
  [ "$waits" = 1 ] || fail "the run that waited to repair said: $(cat "$WORK/second.err")"

# A job that leaves a process of its own behind (a test's wine program
# blocked on a pipe, say): it is ended QV_LEFT_WAIT seconds after the job's
# command, which is said, and the lock is held until then.
prepare "$WORK/left" || fail "a prefix was not made: $(cat "$WORK/err")"
started=$SECONDS
(export WINEPREFIX="$WORK/left" QV_LEFT_WAIT=1; source "$COMMON"
  run_job --wine bash -c 'sleep 60 & echo "$!" >"$1"' leaves "$WORK/left.pid") 2>"$WORK/err" ||
  fail "a job that left a process behind failed: $(cat "$WORK/err")"
alive "$(cat "$WORK/left.pid")" && fail "a process that a job left behind goes on"
((SECONDS - started < 30)) || fail "a job that left a process behind ended only after $((SECONDS - started)) s"
grep -q "^The job 'bash -c .*' left processes behind ([0-9]*); they are ended\.\$" "$WORK/err" ||
  fail "a job that left a process behind said: $(cat "$WORK/err")"

# A relative WINEPREFIX, which wine refuses: said at once, no lock file left
# where the run started, and no prefix reported as moved aside.
mkdir -p "$WORK/here"
if (cd "$WORK/here" && prepare relative-prefix); then fail "a relative prefix was accepted"; fi
[ "$(cat "$WORK/err")" = "STOPPED: the wine prefix relative-prefix does not work: it is not an absolute path, which wine refuses. Set WINEPREFIX to an absolute path, such as $WORK/here/relative-prefix." ] ||
  fail "a relative prefix said: $(cat "$WORK/err")"
[ -z "$(ls -A "$WORK/here")" ] || fail "a relative prefix left files behind: $(ls -A "$WORK/here")"

# A failing step ends the script with its name and status; the next step
# does not run.
out=$( (source "$COMMON"; step "the second step" false; echo "ran on") 2>&1); status=$?
[ "$status" = 1 ] || fail "a failed step ended the script with status $status"
[ "$out" = "STOPPED: the second step failed (exit status 1)." ] || fail "a failed step said: $out"
out=$( (source "$COMMON"; step "a step" true; echo "ran on") 2>&1)
[ "$out" = "ran on" ] || fail "a passing step said: $out"

# Whole runs of test-all.sh stopped by a signal during the Windows tests:
# SIGINT to the run's process group (a terminal's Ctrl-C), SIGTERM and SIGHUP
# to the script. Each ends its tests (here a wine program of 30 s) and its
# idle wine process, leaves nothing in the temporary folder and no hold on
# (or note in the lock of) the prefix, and says so in its last line, with
# the signal's status.
while read -r signal to status; do
  STUB_TEST_SECONDS=30 full_run "stopped-$signal" "$WORK/stopped"
  script=$run
  running "stopped-$signal/windows" || fail "the run to stop by SIG$signal never ran its tests"
  idle=$(cat "$WORK/stopped-$signal.idle")
  alive "$idle" || fail "the idle wine process of a run ended before the run"
  if [ "$to" = group ]; then kill -"$signal" -- "-$script"; else kill -"$signal" "$script"; fi
  wait "$script"
  got=$?
  [ "$got" = "$status" ] || fail "a run stopped by SIG$signal ended with status $got"
  [ "$(tail -n 1 "$WORK/stopped-$signal.out")" = "== Verdict: FAILED (stopped by SIG$signal during the Windows tests under wine)" ] ||
    fail "a run stopped by SIG$signal ended with: $(tail -n 1 "$WORK/stopped-$signal.out")"
  test_pid=$(cat "$WORK/stopped-$signal/windows.result.pid")
  alive "$test_pid" && fail "the tests of a run stopped by SIG$signal go on"
  alive "$idle" && fail "the idle wine process of a run stopped by SIG$signal goes on"
  [ -z "$(ls -A "$WORK/stopped-$signal.tmp")" ] ||
    fail "a run stopped by SIG$signal left in the temporary folder: $(ls -A "$WORK/stopped-$signal.tmp")"
  released "$WORK/stopped.lock" || fail "a run stopped by SIG$signal still holds the lock"
  notes_gone "$WORK/stopped.lock" || fail "a run stopped by SIG$signal left its note: $(cat "$WORK/stopped.lock")"
done <<'CASES'
INT group 130
TERM script 143
HUP script 129
CASES

# A run whose script is killed outright (SIGKILL) during the Windows tests:
# its tests go on, and hold the prefix, so a run that finds the prefix broken
# meanwhile waits for them (naming them, not the killed script) and makes it
# afresh only after their end.
: >"$STUB_LOG"
STUB_TEST_SECONDS=5 full_run killed "$WORK/orphaned"
script=$run
running killed/windows || fail "the run to kill never ran its tests"
disown "$script"  # its end by SIGKILL is not reported
kill -KILL "$script"
while alive "$script"; do sleep 0.1; done
touch "$WORK/orphaned/drive_c/broken"
QV_WINE_CHECKS=1 prepare "$WORK/orphaned" || fail "the run after a killed one failed: $(cat "$WORK/err")"
[ "$(cat "$WORK/killed/windows.result")" = ran ] || fail "the tests of a killed script lost their prefix"
[ "$(grep -e "killed/windows.result ended" -e "wineserver -k" "$STUB_LOG" | sed 's/.* //' | tr '\n' ,)" = "ended,-k," ] ||
  fail "the prefix was made afresh under the tests of a killed script: $(cat "$STUB_LOG")"
grep -q "^Waiting for the wine prefix $WORK/orphaned, which does not work here: it is in use by process [0-9]* (scripts of $WORK/killed)" "$WORK/err" ||
  fail "the run after a killed one said: $(cat "$WORK/err")"
grep -q "process $script " "$WORK/err" && fail "a killed script was named as a user of the prefix: $(cat "$WORK/err")"

# Two whole runs that find no prefix: one makes it, the other goes on as soon
# as it is made, so their Windows tests (5 s each) run side by side.
: >"$STUB_LOG"
rm -f "$STUB_CLASH"
STUB_SLOW=1 STUB_TEST_SECONDS=5 full_run first-of-two "$WORK/made-once"
first=$run
STUB_SLOW=1 STUB_TEST_SECONDS=5 full_run second-of-two "$WORK/made-once"
second=$run
wait "$first" || fail "the first of two runs on a missing prefix failed: $(tail -n 3 "$WORK/first-of-two.out")"
wait "$second" || fail "the second of two runs on a missing prefix failed: $(tail -n 3 "$WORK/second-of-two.out")"
[ -e "$STUB_CLASH" ] && fail "two runs made the prefix at the same time"
[ "$(grep -c wineboot "$STUB_LOG")" = 1 ] || fail "two runs on a missing prefix made it $(grep -c wineboot "$STUB_LOG") times"
[ "$(grep -e started -e ended "$STUB_LOG" | sed 's/.* //' | tr '\n' ,)" = "started,started,ended,ended," ] ||
  fail "two runs on a missing prefix did not test side by side: $(cat "$STUB_LOG")"
grep -hEq "^Waiting for the wine prefix $WORK/made-once: (process [0-9]* \(scripts of $WORK/[a-z-]*\)|another run) is making (or repairing )?it; this run goes on when that is done\.\$" \
  "$WORK/first-of-two.err" "$WORK/second-of-two.err" || fail "the run that waited said: $(cat "$WORK/first-of-two.err" "$WORK/second-of-two.err")"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "every case passed"
