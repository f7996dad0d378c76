#!/usr/bin/env bash
# The scripts' shared steps (scripts/common.sh), against stand-ins for wine:
# a prefix "works" when the stand-in wineboot has left its mark in it, so a
# half-made prefix, one that cannot be made, and two runs making one at the
# same time can be shown without a real wine.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
COMMON="$HERE/../../scripts/common.sh"
WORK="$(mktemp -d)"
# Lingering stand-ins (see STUB_LINGER) are ended with the test.
trap 'kill $(cat "$WORK/lingering" 2>/dev/null) 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins: wineboot makes the prefix (STUB_BOOT=ok) or leaves it half made
# (STUB_BOOT=half, status 53, as a real one does); a second wineboot on the
# same prefix while one runs is a clash, recorded in $WORK/clash. "wine
# program" stands for a test run's wine program, which fails when its prefix
# is ended (wineserver -k) or moved while it runs. With
# STUB_LINGER=<seconds>, each leaves a process behind that keeps the
# descriptors it inherited for that long, as the wine server that the first
# wine command starts does.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/linger" <<'STUB'
#!/usr/bin/env bash
if [ -n "${STUB_LINGER:-}" ]; then
  sleep "$STUB_LINGER" </dev/null >/dev/null 2>&1 &
  echo "$!" >>"$STUB_LINGERING"
fi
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
  for _ in $(seq "$(($2 * 10))"); do
    if grep -qxF "$WINEPREFIX" "$STUB_KILLS" 2>/dev/null || [ ! -f "$WINEPREFIX/drive_c/kernel32.dll" ]; then
      echo "lost its prefix" >"$3"
      exit 1
    fi
    sleep 0.1
  done
  echo "ran" >"$3"
  exit 0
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
    wine program "$3" "$WORK/$1.result"; echo "$1 ended" >>"$STUB_LOG") 2>"$WORK/$1.err"
}

# Waits until the run of that name runs its wine program.
running() {  # name
  for _ in $(seq 100); do [ "$(cat "$WORK/$1.result" 2>/dev/null)" = running ] && return 0; sleep 0.1; done
  return 1
}

# Waits up to 5 s for no run to hold the prefix's lock: a run's hold ends
# within half a second of the run.
released() {  # lock file
  flock -w 5 "$1" true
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

# A prefix in a folder that cannot be made: the same one message.
touch "$WORK/plain-file"
if prepare "$WORK/plain-file/prefix"; then fail "a prefix under a plain file was accepted"; fi
[ "$(grep -c "^STOPPED: the wine prefix $WORK/plain-file/prefix does not work: " "$WORK/err")" = 1 ] ||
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
# does; the waiting run's own note goes when it ends.
mkdir -p "$WORK/waited/drive_c" && touch "$WORK/waited/drive_c/kernel32.dll"
exec {held}>>"$WORK/waited.lock"
flock "$held"
echo "process 4242 (scripts of /some/checkout)" >"$WORK/waited.lock"
: >"$WORK/err"
prepare "$WORK/waited" {held}>&- & waiting=$!  # the lock is the test's alone
for _ in $(seq 300); do grep -q Waiting "$WORK/err" && break; sleep 0.1; done
: >"$WORK/waited.lock"
exec {held}>&-
wait "$waiting" || fail "the run that waited failed: $(cat "$WORK/err")"
[ "$(cat "$WORK/err")" = "Waiting for the wine prefix $WORK/waited: process 4242 (scripts of /some/checkout) is making or repairing it; this run goes on when that is done." ] ||
  fail "a run that waited said: $(cat "$WORK/err")"
released "$WORK/waited.lock" || fail "a run that ended still holds the lock"
[ -s "$WORK/waited.lock" ] && fail "a run's note outlived it: $(cat "$WORK/waited.lock")"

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
[ -s "$WORK/busy.lock" ] && fail "notes outlived their runs: $(cat "$WORK/busy.lock")"

# A prefix that stops working while another run uses it: the run that finds
# it broken waits, naming the run in the way, and makes it afresh only when
# that run has ended.
released "$WORK/busy.lock" || fail "a run that ended still holds the lock"
: >"$STUB_LOG"
rm -f "$WORK/first.result"
use first "$WORK/busy" 2 & first=$!
running first || fail "the first run never ran its program"
touch "$WORK/busy/drive_c/broken"
use second "$WORK/busy" 0 || fail "the run that found the prefix broken failed: $(cat "$WORK/second.err")"
wait "$first" || fail "the run using the prefix failed: $(cat "$WORK/first.err")"
[ "$(cat "$WORK/first.result" 2>/dev/null)" = ran ] || fail "the prefix was pulled from under a run using it"
[ "$(grep -n -e 'first ended' -e 'wineserver -k' "$STUB_LOG" | cut -d: -f2 | tr '\n' ,)" = "first ended,wineserver -k," ] ||
  fail "the prefix was made afresh before the run using it ended: $(cat "$STUB_LOG")"
[ -f "$WORK/busy.broken/drive_c/broken" ] || fail "the broken prefix was not kept as <prefix>.broken"
waits=$(grep -c '^Waiting' "$WORK/second.err")
grep -Eq "^Waiting for the wine prefix $WORK/busy, which does not work here: it is in use by process [0-9]+ \(scripts of $(cd "$HERE/../.." && pwd)\); this run makes it afresh when no other run uses it\.\$" "$WORK/second.err" &&
  [ "$waits" = 1 ] || fail "the run that waited to repair said: $(cat "$WORK/second.err")"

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

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "every case passed"
