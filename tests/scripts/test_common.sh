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
# same prefix while one runs is a clash, recorded in $WORK/clash. With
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
exit 0
STUB
printf '#!/usr/bin/env bash\nexit 0\n' >"$WORK/bin/wineserver"
chmod +x "$WORK/bin/"*
export PATH="$WORK/bin:$PATH" STUB_LOG="$WORK/log" STUB_CLASH="$WORK/clash"
export STUB_LINGERING="$WORK/lingering"
export QV_WINE_HOLD_PID=none  # no idle wine process in these runs

# Runs prepare_wine for a prefix in a shell of its own: its status, its
# standard error in $WORK/err.
prepare() {  # prefix
  (export WINEPREFIX="$1"; source "$COMMON"; prepare_wine) 2>"$WORK/err"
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

# A run that finds the lock taken says so once, naming the run that holds it
# as its note in the lock file does; the note goes when the lock is let go.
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
[ "$(cat "$WORK/err")" = "Waiting for the wine prefix $WORK/waited: process 4242 (scripts of /some/checkout) is checking or making it; this run goes on when that is done." ] ||
  fail "a run that waited said: $(cat "$WORK/err")"
[ -s "$WORK/waited.lock" ] && fail "the holder's note outlived the lock: $(cat "$WORK/waited.lock")"

# The wine server that the check starts outlives prepare_wine but must not
# hold the lock: the lock is free at once, and a second run does not wait.
STUB_LINGER=30 prepare "$WORK/lingering-prefix" || fail "a prefix was not made: $(cat "$WORK/err")"
[ -s "$STUB_LINGERING" ] || fail "the stand-ins left no process behind"
flock -n "$WORK/lingering-prefix.lock" true || fail "a wine process started by prepare_wine holds the lock"
timeout 10 bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/lingering-prefix'" ||
  fail "a second prepare_wine waited for a wine process of the first"
grep -q "^Waiting" "$WORK/err" && fail "a second prepare_wine waited: $(cat "$WORK/err")"

# A failing step ends the script with its name and status; the next step
# does not run.
out=$( (source "$COMMON"; step "the second step" false; echo "ran on") 2>&1); status=$?
[ "$status" = 1 ] || fail "a failed step ended the script with status $status"
[ "$out" = "STOPPED: the second step failed (exit status 1)." ] || fail "a failed step said: $out"
out=$( (source "$COMMON"; step "a step" true; echo "ran on") 2>&1)
[ "$out" = "ran on" ] || fail "a passing step said: $out"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "every case passed"
