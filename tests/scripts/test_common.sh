#!/usr/bin/env bash
# The scripts' shared steps (scripts/common.sh) and whole runs of
# scripts/test-all.sh, against stand-ins for wine, cmake and ctest: a prefix
# "works" when the stand-in wineboot has left its mark in it, so a half-made
# prefix, one that cannot be made, two runs making one at the same time and
# runs stopped by signals can be shown without a real wine.
#
#   test_common.sh GROUP    runs one group of cases (CTest runs each group as
#                           a test of its own, side by side)
#   test_common.sh --groups lists the groups
#
# Nothing is timed: waits are for what must come, bounded only against a
# hang (a stop that takes 30 s, say, fails its case).
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SCRIPTS="$(cd "$HERE/../../scripts" && pwd)"
COMMON="$SCRIPTS/common.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins: wineboot makes the prefix (STUB_BOOT=ok) or leaves it half made
# (STUB_BOOT=half, status 53, as a real one does); a second wineboot on the
# same prefix while one runs is a clash, recorded in $WORK/clash; a
# wineserver -k of its prefix ends it, as it ends every wine process of the
# prefix. "wine program" stands for a test run's wine program, which fails
# when its prefix is ended (wineserver -k) or removed while it runs, and
# ends early once the file $STUB_UNTIL is there or $STUB_MEET programs have
# started (so that runs that must overlap wait for each other, not for
# time); "wine cmd /c pause" waits for the end of its input, its process id
# in $STUB_IDLE; any other wine command is the prefix check. With
# STUB_LINGER=<seconds>, each leaves a process behind, named wineserver, in
# a session of its own, that keeps the descriptors it inherited for that
# long, as the wine server that the first wine command starts does. With
# STUB_NO_START set, wine and wineboot do not start at all. Every wine
# command and wineserver writes the TMPDIR it sees ("unset" for none) to
# $STUB_TMPDIRS. python3 notes each start in $STUB_PYTHON.
#
# The slow stand-ins (the installing, the check, the removal of a prefix,
# its making, a build, a tree's tests, the format check; each made slow by
# its STUB_*_SECONDS) say when they start, once their signal traps are set,
# in $STUB_PHASES ("<phase> <pid>"), and how they ended in $STUB_ENDS
# ("<phase> <pid> <TERM, INT, HUP or done>"): one that SIGKILL ended says
# nothing. The one of the phase STUB_CHILDREN names starts two more
# stand-ins as it starts ("<phase>-child", one in a session of its own)
# and one more when a signal ends it ("<phase>-late", in a session of its
# own: it starts after the signal reached its parent, as a program's own
# clean-up may start one).
set_up() {
  WORK="$(mktemp -d)"
  # Lingering stand-ins (see STUB_LINGER) and those a case leaves (a
  # making killed outright, say) are ended with the test.
  trap 'kill $(cat "$WORK/lingering" 2>/dev/null) 2>/dev/null; pkill_work; rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/linger" <<'STUB'
echo "${TMPDIR-unset}" >>"$STUB_TMPDIRS"
if [ -n "${STUB_LINGER:-}" ]; then
  setsid bash -c 'exec -a wineserver sleep "$1"' linger "$STUB_LINGER" </dev/null >/dev/null 2>&1 &
  echo "$!" >>"$STUB_LINGERING"
  # Wine goes on once its server runs: until then the stand-in is not yet
  # named wineserver, and a job that ended meanwhile would have it as its
  # own process, not the server it spares.
  for _ in $(seq 3000); do
    [ -e "/proc/$!" ] && [ "$(tr '\0' ' ' <"/proc/$!/cmdline" 2>/dev/null)" != "wineserver $STUB_LINGER " ] || break
    sleep 0.01
  done
fi
[ -z "${STUB_NO_START:-}" ] || { echo "wine: could not exec the wine loader" >&2; exit 1; }
STUB
  cat >"$WORK/bin/recording" <<'STUB'
# Sourced by the slow stand-ins: started PHASE, then waited SECONDS; a
# stand-in's own ending runs as it ends.
ending() { :; }
late() {
  [ "$QV_PHASE" != "${STUB_CHILDREN:-}" ] || STUB_CHILDREN="" setsid stand-in "$QV_PHASE-late" 600 &
}
started() {  # phase
  QV_PHASE=$1 QV_ENDED=done
  trap 'ending; echo "$QV_PHASE $$ $QV_ENDED" >>"${STUB_ENDS:-/dev/null}"' EXIT
  for signal in TERM INT HUP; do
    trap "[ \$QV_ENDED = done ] || exit 0; QV_ENDED=$signal; late; kill \$QV_SLEEP 2>/dev/null; exit 0" "$signal"
  done
  echo "$1 $$" >>"${STUB_PHASES:-/dev/null}"
  if [ "$1" = "${STUB_CHILDREN:-}" ]; then
    STUB_CHILDREN="" stand-in "$1-child" 600 &
    STUB_CHILDREN="" setsid stand-in "$1-child" 600 &
  fi
}
waited() {  # seconds
  sleep "$1" &
  QV_SLEEP=$!
  wait "$QV_SLEEP"
}
# Sets count to the number of lines of the file that match the pattern,
# starting no process (a signal may come at any instant: bash waiting for a
# command substitution then says so on standard error).
counted() {  # pattern, file
  local line
  count=0
  [ -f "$2" ] || return 0
  while IFS= read -r line; do [[ "$line" != $1 ]] || count=$((count + 1)); done <"$2"
}
STUB
  cat >"$WORK/bin/stand-in" <<'STUB'
#!/usr/bin/env bash
. recording
started "$1"
waited "$2"
STUB
  cat >"$WORK/bin/wineboot" <<'STUB'
#!/usr/bin/env bash
echo "wineboot $*" >>"$STUB_LOG"
. linger
. recording
started making
mkdir "$WINEPREFIX.busy" 2>/dev/null || { touch "$STUB_CLASH"; exit 99; }
ending() { rmdir "$WINEPREFIX.busy"; }
counted "$WINEPREFIX" "$STUB_KILLS"
kills=$count
for ((i = 0; i < ${STUB_MAKING_SECONDS:-0} * 10; i++)); do
  counted "$WINEPREFIX" "$STUB_KILLS"
  [ "$count" = "$kills" ] || exit 1
  waited 0.1
done
mkdir -p "$WINEPREFIX/drive_c"
status=0
if [ "${STUB_BOOT:-ok}" = ok ]; then touch "$WINEPREFIX/drive_c/kernel32.dll"; else status=53; fi
exit "$status"
STUB
  cat >"$WORK/bin/wine" <<'STUB'
#!/usr/bin/env bash
. linger
[ -f "$WINEPREFIX/drive_c/kernel32.dll" ] || { echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 53; }
if [ "$1" = program ]; then  # a program of a test run: seconds, result file
  . recording
  started tests-windows
  echo "running" >"$3"
  echo "$$" >"$3.pid"
  echo "$3 started" >>"$STUB_LOG"
  counted "$WINEPREFIX" "$STUB_KILLS"
  kills=$count
  for ((i = 0; i < $2 * 10; i++)); do
    counted "$WINEPREFIX" "$STUB_KILLS"
    if [ "$count" != "$kills" ] || [ ! -f "$WINEPREFIX/drive_c/kernel32.dll" ]; then
      echo "lost its prefix" >"$3"
      exit 1
    fi
    [ -z "${STUB_UNTIL:-}" ] || [ ! -e "$STUB_UNTIL" ] || break
    counted "* started" "$STUB_LOG"
    [ -z "${STUB_MEET:-}" ] || [ "$count" -lt "$STUB_MEET" ] || break
    waited 0.1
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
. recording
started check
waited "${STUB_CHECK_SECONDS:-0}"
[ -f "$WINEPREFIX/drive_c/broken" ] && { echo "wine: the stand-in prefix is broken" >&2; exit 53; }
if [ -n "${STUB_FAIL_ONCE:-}" ] && [ ! -e "$STUB_FAIL_ONCE" ]; then
  touch "$STUB_FAIL_ONCE"
  echo "wine: failed to start the process" >&2
  exit 1
fi
exit 0
STUB
  # -k ends every wine process of the prefix (the stand-in programs and
  # wineboot see it); -w waits for the end of the prefix's wineboot.
  cat >"$WORK/bin/wineserver" <<'STUB'
#!/usr/bin/env bash
echo "${TMPDIR-unset}" >>"$STUB_TMPDIRS"
echo "wineserver $*" >>"$STUB_LOG"
[ "$1" = -k ] && echo "$WINEPREFIX" >>"$STUB_KILLS"
for _ in $(seq 300); do [ "$1" = -w ] && [ -e "$WINEPREFIX.busy" ] || break; sleep 0.1; done
exit 0
STUB
  # The removal of the prefix (rm -rf -- <prefix>): with
  # STUB_REMOVE_SECONDS, it removes a part, waits, and removes the rest.
  cat >"$WORK/bin/rm" <<'STUB'
#!/usr/bin/env bash
if [ "$*" = "-rf -- $WINEPREFIX" ]; then
  echo "removed $WINEPREFIX" >>"$STUB_LOG"
  . recording
  started removing
  /bin/rm -f "$WINEPREFIX/drive_c/kernel32.dll"
  waited "${STUB_REMOVE_SECONDS:-0}"
fi
/bin/rm "$@"
STUB
  # cmake configures and builds nothing (a build takes STUB_BUILD_SECONDS);
  # ctest runs the Windows tree's tests as one wine program of
  # STUB_TEST_SECONDS, without TMPDIR as the tree's emulator runs them,
  # whose result goes to <checkout>/windows.result, and the other trees'
  # tests at once; each writes an empty JUnit report. Each tree's tests
  # leave a file in their TMPDIR, whose name goes to
  # <checkout>/<preset>.tmpdir.
  cat >"$WORK/bin/cmake" <<'STUB'
#!/usr/bin/env bash
[ "$1" = --build ] || exit 0
. recording
started "build-$3"
waited "${STUB_BUILD_SECONDS:-0}"
STUB
  cat >"$WORK/bin/ctest" <<'STUB'
#!/usr/bin/env bash
for ((i = 1; i < $#; i++)); do [ "${!i}" != --output-junit ] || { j=$((i + 1)); : >"${!j}"; }; done
echo "${TMPDIR-unset}" >"$PWD/$2.tmpdir"
touch "${TMPDIR:-/nonexistent}/left-by-a-test"
[ "$2" = windows ] || exit 0
env -u TMPDIR wine program "${STUB_TEST_SECONDS:-0}" "$PWD/windows.result"
STUB
  # Debian's python3, its start noted.
  cat >"$WORK/bin/python3" <<'STUB'
#!/usr/bin/env bash
echo "python3 $*" >>"${STUB_PYTHON:-/dev/null}"
exec /usr/bin/python3 "$@"
STUB
  chmod +x "$WORK/bin/"*
  export PATH="$WORK/bin:$PATH" STUB_LOG="$WORK/log" STUB_CLASH="$WORK/clash"
  export STUB_LINGERING="$WORK/lingering" STUB_KILLS="$WORK/kills" STUB_TMPDIRS="$WORK/tmpdirs"
  export QV_NO_IDLE=1  # no idle wine process in these runs
  # A check is tried once but where its tries are what a case shows.
  export QV_WINE_CHECKS=1 QV_WINE_CHECK_PAUSE=0.1
  # The default prefix is not these cases' own.
  export HOME="$WORK/home"
}

# Ends what a case left running: every process whose environment names the
# test's folder (the stand-ins all have it on their PATH).
pkill_work() {
  local pid
  for pid in $(grep -lsF "$WORK/bin" /proc/[0-9]*/environ | cut -d/ -f3); do
    [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] || kill -KILL "$pid" 2>/dev/null
  done
}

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

# A prefix that works, or one that fails its check (broken); the scripts'
# own (with their mark, "made"), or not (theirs).
working_prefix() {  # path, [broken], [theirs]
  mkdir -p "$1/drive_c" && touch "$1/drive_c/kernel32.dll" "$1/drive_c/mine"
  [ -z "${2:-}" ] || touch "$1/drive_c/broken"
  [ -n "${3:-}" ] || echo made >"$1.state"
}

# A prefix that the last run made afresh: wineboot ran, it works and is
# marked as made.
made_afresh() {  # prefix
  grep -qx wineboot\ -i "$STUB_LOG" && [ -f "$1/drive_c/kernel32.dll" ] && [ ! -e "$1/drive_c/mine" ] &&
    [ "$(cat "$1.state")" = made ]
}

# A checkout of its own for whole runs: the real test-all.sh and its
# scripts, and stand-ins for the package installer (STUB_INSTALL_SECONDS)
# and the format check (STUB_FORMAT_SECONDS).
checkout() {  # name
  mkdir -p "$WORK/$1/scripts"
  cp "$SCRIPTS/common.sh" "$SCRIPTS/wine_supervisor.py" "$SCRIPTS/test-all.sh" "$SCRIPTS/skipped_tests.py" "$SCRIPTS/retried_tests.py" "$WORK/$1/scripts/"
  echo 'exec stand-in install "${STUB_INSTALL_SECONDS:-0}"' >"$WORK/$1/scripts/install-deps.sh"
  echo 'exec stand-in format "${STUB_FORMAT_SECONDS:-0}"' >"$WORK/$1/scripts/check-format.sh"
}

# Starts a whole run of test-all.sh in a checkout of that name (made here),
# in a session of its own as a terminal's command is, with the idle wine
# process (its process id in $WORK/<name>.idle), and its temporary files in
# $WORK/<name>.tmp; its output goes to $WORK/<name>.out and .err, its
# stand-ins' starts and ends to $WORK/<name>.phases and .ends, its python3
# starts to $WORK/<name>.python; further variables are set for it. Sets run
# to the script's process id.
full_run() {  # name, prefix, [VARIABLE=value...]
  checkout "$1"
  mkdir -p "$WORK/$1.tmp"
  (unset QV_NO_IDLE; export WINEPREFIX="$2" TMPDIR="$WORK/$1.tmp" STUB_IDLE="$WORK/$1.idle"
    export STUB_PHASES="$WORK/$1.phases" STUB_ENDS="$WORK/$1.ends" STUB_PYTHON="$WORK/$1.python" "${@:3}"
    exec setsid bash "$WORK/$1/scripts/test-all.sh" >"$WORK/$1.out" 2>"$WORK/$1.err") &
  run=$!
}

# Waits until the run of that name has started a stand-in of that phase, and
# gives its process id.
started_phase() {  # name, phase
  local pid
  for _ in $(seq 600); do
    pid=$(awk -v phase="$2" '$1 == phase { print $2; exit }' "$WORK/$1.phases" 2>/dev/null)
    [ -n "$pid" ] && echo "$pid" && return 0
    sleep 0.1
  done
  return 1
}

# Waits until the run of that name runs its wine program.
running() {  # name
  for _ in $(seq 600); do [ "$(cat "$WORK/$1.result" 2>/dev/null)" = running ] && return 0; sleep 0.1; done
  return 1
}

# Whether a process runs (a process that has ended may stay a zombie for a
# while, until whoever adopted it reaps it).
alive() {  # pid
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

# Waits until a process has ended, for up to 30 s (a bound only a hang
# reaches); fails when it still runs.
ended() {  # pid
  for _ in $(seq 300); do alive "$1" || return 0; sleep 0.1; done
  return 1
}

# Waits up to 20 s for no run to hold the prefix's lock: a run's hold ends
# with the run.
released() {  # lock file
  flock -w 20 "$1" true
}

# The stand-ins of a run (its .phases) that did not say that a signal or
# their own end ended them: ended by SIGKILL, or still running.
unasked() {  # name
  local phase pid
  while read -r phase pid; do
    grep -qE "^$phase $pid (TERM|INT|HUP|done)\$" "$WORK/$1.ends" 2>/dev/null || echo "$phase $pid"
  done <"$WORK/$1.phases"
}

# Making and making afresh the scripts' own prefix.
group_making() {
  # A missing prefix is made, and marked as the scripts'; a working one is
  # then left alone.
  : >"$STUB_LOG"
  prepare "$WORK/fresh" || fail "a fresh prefix was not made: $(cat "$WORK/err")"
  [ -s "$WORK/err" ] && fail "the making of a fresh prefix drew: $(cat "$WORK/err")"
  [ "$(cat "$WORK/fresh.state")" = made ] || fail "a fresh prefix was not marked as made"
  prepare "$WORK/fresh" || fail "a working prefix was refused"
  [ "$(grep -c wineboot "$STUB_LOG")" = 1 ] || fail "wineboot ran $(grep -c wineboot "$STUB_LOG") times for a new prefix checked twice"
  [ -s "$WORK/err" ] && fail "a working prefix drew: $(cat "$WORK/err")"
  prepare "$WORK/fresh/" || fail "a working prefix named with a trailing slash was refused: $(cat "$WORK/err")"
  [ -e "$WORK/fresh/.lock" ] && fail "a prefix named with a trailing slash got a lock inside it"

  # One of the scripts' own that does not work (a half-made one, say), and
  # one whose making did not end (which would pass the check): removed and
  # made afresh, which one line says; nothing is kept beside it.
  while IFS='|' read -r name make said; do
    : >"$STUB_LOG"
    eval "$make"
    prepare "$WORK/$name" || fail "$name: not made afresh: $(cat "$WORK/err")"
    made_afresh "$WORK/$name" || fail "$name: not made afresh: $(ls -R "$WORK/$name") $(cat "$STUB_LOG")"
    [ "$(cat "$WORK/err")" = "The wine prefix $WORK/$name $said; it is made afresh." ] || fail "$name: said $(cat "$WORK/err")"
    [ "$(ls -d "$WORK/$name"*)" = "$(printf '%s\n' "$WORK/$name" "$WORK/$name.lock" "$WORK/$name.state")" ] ||
      fail "$name: left beside it: $(ls -d "$WORK/$name"*)"
  done <<CASES
half|mkdir -p "\$WORK/half/drive_c"; touch "\$WORK/half/drive_c/mine"; echo made >"\$WORK/half.state"|did not work ('wine cmd /c exit 0' ended with status 53 (wine: could not load kernel32.dll, status c0000135))
unfinished|working_prefix "\$WORK/unfinished"; echo "being made" >"\$WORK/unfinished.state"|was left unfinished by a run that was stopped while it made it
torn|working_prefix "\$WORK/torn"; : >"\$WORK/torn.state"|was left unfinished by a run that was stopped while it made it
CASES

  # The default prefix is the scripts' own without a mark (earlier runs
  # made it without one).
  : >"$STUB_LOG"
  working_prefix "$HOME/.wine-quorvelix" broken theirs
  (unset WINEPREFIX; source "$COMMON"; prepare_wine) 2>"$WORK/err" || fail "the default prefix was not made afresh: $(cat "$WORK/err")"
  made_afresh "$HOME/.wine-quorvelix" || fail "the default prefix was not made afresh"

  # Two runs that find no prefix at the same time: one makes it, the other
  # waits for it; neither makes it beside the other.
  rm -f "$STUB_CLASH"
  STUB_MAKING_SECONDS=1 prepare "$WORK/shared" & first=$!
  STUB_MAKING_SECONDS=1 prepare "$WORK/shared" & second=$!
  wait "$first" || fail "the first of two side-by-side runs failed"
  wait "$second" || fail "the second of two side-by-side runs failed"
  [ -e "$STUB_CLASH" ] && fail "two runs made the prefix at the same time"
}

# A prefix that never works: wine's own fault, said once.
group_never() {
  # A prefix that cannot be made, and a wine that does not start at all:
  # one message, which names the prefix, the command that failed with
  # wine's words and what to try; the prefix stays marked as being made, so
  # the next run makes it again.
  working_prefix "$WORK/bad" broken
  working_prefix "$WORK/nostart"
  while read -r name env words; do
    if env "$env" bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/$name'"; then
      fail "a prefix that never works was accepted ($name)"
    fi
    [ "$(cat "$WORK/err")" = "STOPPED: wine itself does not start: 'wine cmd /c exit 0' ended with status $words, even in a wine prefix made afresh ($WORK/$name). Try 'wine --version' to see whether wine runs at all, and 'WINEPREFIX=$WORK/$name wineboot -i' to see wine's own message." ] ||
      fail "a prefix that never works ($name) said: $(cat "$WORK/err")"
    [ "$(cat "$WORK/$name.state")" = "being made" ] || fail "a prefix that never works ($name) was marked as made"
  done <<CASES
bad STUB_BOOT=half 53 (wine: could not load kernel32.dll, status c0000135)
nostart STUB_NO_START=1 1 (wine: could not exec the wine loader)
CASES
}

# A prefix that is not the scripts' (WINEPREFIX names one the user made):
# checked and used, never removed or made afresh.
group_theirs() {
  working_prefix "$WORK/users" "" theirs
  prepare "$WORK/users" || fail "a working prefix of the user's was refused: $(cat "$WORK/err")"
  [ -e "$WORK/users.state" ] && fail "a prefix of the user's got the scripts' mark"
  # One that does not work, also one that the default prefix's name leads
  # to through a link, is left as it is, with a message that says what to
  # do.
  working_prefix "$WORK/users-broken" broken theirs
  mkdir -p "$WORK/linked-home"
  ln -s "$WORK/users-broken" "$WORK/linked-home/.wine-quorvelix"
  : >"$STUB_LOG"
  for named in "$WORK/users-broken" "$WORK/linked-home/.wine-quorvelix"; do
    before=$(stat -c %i "$WORK/users-broken")
    if (export WINEPREFIX="$named" HOME="$WORK/linked-home"; source "$COMMON"; prepare_wine) 2>"$WORK/err"; then
      fail "a broken prefix of the user's was accepted ($named)"
    fi
    [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $named does not work: 'wine cmd /c exit 0' ended with status 53 (wine: the stand-in prefix is broken); it is not one the scripts made, so they leave it as it is. Mend it (for instance 'WINEPREFIX=$named wineboot -u'), or delete it and the next run makes it, or unset WINEPREFIX to use the scripts' own prefix." ] ||
      fail "a broken prefix of the user's ($named) said: $(cat "$WORK/err")"
    [ "$(stat -c %i "$WORK/users-broken")" = "$before" ] && [ -f "$WORK/users-broken/drive_c/mine" ] &&
      [ ! -e "$WORK/users-broken.state" ] || fail "a broken prefix of the user's was touched ($named)"
  done
  [ -s "$STUB_LOG" ] && fail "a broken prefix of the user's was ended or made afresh: $(cat "$STUB_LOG")"
}

# What the scripts refuse to use or touch, said with what to do.
group_refused() {
  # What is not a folder at the prefix's place is refused, said, and left
  # as it is; no lock is made beside it.
  printf 'notes' >"$WORK/a-file"
  mkfifo "$WORK/a-fifo"
  ln -s "$WORK/nowhere" "$WORK/a-dangling-link"
  ln -s "$WORK/a-file" "$WORK/a-link-to-a-file"
  while IFS='|' read -r name what; do
    before=$(stat -c '%i %s %F' "$WORK/$name")
    if prepare "$WORK/$name"; then fail "$what: accepted"; fi
    [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $WORK/$name cannot be used: there is $what. It is left as it is: move it away, or set WINEPREFIX to another path." ] ||
      fail "$what: said $(cat "$WORK/err")"
    [ "$(stat -c '%i %s %F' "$WORK/$name")" = "$before" ] || fail "$what: it was changed"
    [ ! -e "$WORK/$name.lock" ] && [ ! -e "$WORK/$name.state" ] || fail "$what: it drew files beside it"
  done <<CASES
a-file|a regular file at its place, not a folder
a-fifo|a fifo at its place, not a folder
a-dangling-link|a symbolic link at its place, to $WORK/nowhere, which leads nowhere
a-link-to-a-file|a symbolic link at its place, to $WORK/a-file, which is a regular file, not a folder
CASES
  [ "$(cat "$WORK/a-file")" = notes ] || fail "a file at the prefix's place lost its content"
  # A path whose name holds a line "ready" is refused all the same: what
  # the supervisor tells the script stays one line.
  printf 'notes' >"$WORK/a"$'\n'ready$'\n'file
  if prepare "$WORK/a"$'\n'ready$'\n'file; then fail "a file at the prefix's place with newlines in its name was accepted"; fi

  # A relative WINEPREFIX, which wine refuses: said at once, no lock file
  # left where the run started.
  mkdir -p "$WORK/here"
  if (cd "$WORK/here" && prepare relative-prefix); then fail "a relative prefix was accepted"; fi
  [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix relative-prefix does not work: it is not an absolute path, which wine refuses. Set WINEPREFIX to an absolute path, such as $WORK/here/relative-prefix." ] ||
    fail "a relative prefix said: $(cat "$WORK/err")"
  [ -z "$(ls -A "$WORK/here")" ] || fail "a relative prefix left files behind: $(ls -A "$WORK/here")"

  # A prefix in a folder that cannot be made: the same one message, also
  # for a WINEPREFIX with a trailing slash (the same path without it).
  touch "$WORK/plain-file"
  for prefix in "$WORK/plain-file/prefix" "$WORK/plain-file/prefix/"; do
    if prepare "$prefix"; then fail "a prefix under a plain file was accepted ($prefix)"; fi
    [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $WORK/plain-file/prefix cannot be used: its folder $WORK/plain-file cannot be made (Not a directory). Set WINEPREFIX to a prefix in a folder of yours." ] ||
      fail "a prefix that cannot be made ($prefix) said: $(cat "$WORK/err")"
  done

  # A WINEPREFIX that is a link to a prefix of the scripts' is locked as
  # that prefix (runs that name it two ways keep each other out), and a
  # broken one is made afresh there, the link kept.
  working_prefix "$WORK/real-prefix" broken
  ln -s "$WORK/real-prefix" "$WORK/linked-prefix"
  exec {held}>>"$WORK/real-prefix.lock"
  flock "$held"
  : >"$WORK/err"
  prepare "$WORK/linked-prefix" {held}>&- & waiting=$!
  for _ in $(seq 300); do grep -q Waiting "$WORK/err" && break; sleep 0.1; done
  grep -q "^Waiting for the wine prefix $WORK/linked-prefix: .* is making it" "$WORK/err" ||
    fail "a prefix named through a link did not wait for its real lock: $(cat "$WORK/err")"
  exec {held}>&-
  : >"$STUB_LOG"
  wait "$waiting" || fail "a prefix named through a link was not mended: $(cat "$WORK/err")"
  [ -L "$WORK/linked-prefix" ] && made_afresh "$WORK/real-prefix" ||
    fail "a prefix named through a link was not made afresh in its place"
  [ ! -e "$WORK/linked-prefix.lock" ] && [ ! -e "$WORK/linked-prefix.state" ] ||
    fail "a prefix named through a link got a lock or a mark of its own"
}

# The lock file: what is no lock, and what a run that waits for it says.
group_lock() {
  # Only a regular file of the user's own is a lock. Anything else at its
  # place (a folder, a fifo, a link, another user's file) is refused with
  # one message, at once (a fifo is not waited on), and left as it is;
  # nothing a link leads to is opened for writing, nor made. A lock file
  # that cannot be written (read only, here) is used as it is, unchanged:
  # the lock is only read.
  printf 'my notes' >"$WORK/users-file"
  printf 'kept' >"$WORK/kept.lock"
  chmod 444 "$WORK/kept.lock"
  while IFS='|' read -r name make said; do
    working_prefix "$WORK/$name"
    eval "$make"
    before=$(stat -c '%i %s %F' "$WORK/$name.lock")
    if [ "$said" = works ]; then
      timeout -s KILL 60 bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/$name'" ||
        fail "the lock $name was refused: $(cat "$WORK/err")"
      [ -s "$WORK/err" ] && fail "the lock $name drew: $(cat "$WORK/err")"
    else
      timeout -s KILL 60 bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/$name'" &&
        fail "the lock $name was accepted"
      [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $WORK/$name cannot be used: its lock $WORK/$name.lock is $said. It is left as it is: move it away while no run uses the prefix, and the next run makes the lock." ] ||
        fail "the lock $name said: $(cat "$WORK/err")"
    fi
    [ "$(stat -c '%i %s %F' "$WORK/$name.lock")" = "$before" ] || fail "the lock $name was changed"
  done <<CASES
folder|mkdir "\$WORK/folder.lock"|a folder, not a file
fifo|mkfifo "\$WORK/fifo.lock"|a fifo, not a file
link|ln -s "\$WORK/users-file" "\$WORK/link.lock"|a symbolic link (to $WORK/users-file), which a lock never is
dangling|ln -s "\$WORK/made-through-a-link" "\$WORK/dangling.lock"|a symbolic link (to $WORK/made-through-a-link), which a lock never is
kept|:|works
CASES
  [ "$(cat "$WORK/users-file")" = "my notes" ] || fail "the file a lock's link leads to was changed"
  [ -e "$WORK/made-through-a-link" ] && fail "a lock's dangling link made a file"
  [ "$(cat "$WORK/kept.lock")" = kept ] || fail "a lock file's content was changed"

  # Another user's lock file, and another user's prefix (which wine
  # refuses: "is not owned by you"), are refused, touched neither, and the
  # advice is not to delete them. As root, the test's own made another's;
  # otherwise a system folder is.
  working_prefix "$WORK/theirs"
  touch "$WORK/their-lock"
  working_prefix "$WORK/their-lock-prefix"
  if [ "$(id -u)" = 0 ]; then
    chown -R 65534 "$WORK/theirs"
    chown 65534 "$WORK/their-lock"
    ln "$WORK/their-lock" "$WORK/their-lock-prefix.lock"
    theirs="$WORK/theirs" whose=$(id -nu 65534 2>/dev/null || echo "user 65534")
  else
    theirs=/usr whose=root
  fi
  before=$(stat -c '%i %Y' "$theirs")
  if prepare "$theirs"; then fail "another user's prefix was accepted"; fi
  [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $theirs cannot be used: it is $whose's, and wine refuses a prefix that is not owned by you. It is left as it is: set WINEPREFIX to a prefix of yours." ] ||
    fail "another user's prefix said: $(cat "$WORK/err")"
  [ "$(stat -c '%i %Y' "$theirs")" = "$before" ] && [ ! -e "$theirs.lock" ] || fail "another user's prefix was touched"
  if [ "$(id -u)" = 0 ]; then
    if prepare "$WORK/their-lock-prefix"; then fail "another user's lock was accepted"; fi
    [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $WORK/their-lock-prefix cannot be used: its lock $WORK/their-lock-prefix.lock is $whose's, not yours. It is left as it is: set WINEPREFIX to a prefix in a folder of yours." ] ||
      fail "another user's lock said: $(cat "$WORK/err")"
  fi

  # A run that finds the lock taken (by a run making the prefix) says so
  # once, naming the process that holds it.
  working_prefix "$WORK/waited"
  exec {held}>>"$WORK/waited.lock"
  flock "$held" & holder=$!
  wait "$holder"
  : >"$WORK/err"
  prepare "$WORK/waited" {held}>&- & waiting=$!  # the lock is the test's alone
  for _ in $(seq 300); do grep -q Waiting "$WORK/err" && break; sleep 0.1; done
  exec {held}>&-
  wait "$waiting" || fail "the run that waited failed: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" = "Waiting for the wine prefix $WORK/waited: process $holder is making it; this run goes on when that is done." ] ||
    fail "a run that waited said: $(cat "$WORK/err")"
  released "$WORK/waited.lock" || fail "a run that ended still holds the lock"

  # The wine server that the check starts outlives prepare_wine but must not
  # hold the lock: the lock is free when the run ends, and a second run does
  # not wait.
  STUB_LINGER=30 prepare "$WORK/lingering-prefix" || fail "a prefix was not made: $(cat "$WORK/err")"
  [ -s "$STUB_LINGERING" ] || fail "the stand-ins left no process behind"
  released "$WORK/lingering-prefix.lock" || fail "a wine process started by prepare_wine holds the lock"
  timeout 60 bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/lingering-prefix'" ||
    fail "a second prepare_wine waited for a wine process of the first"
  grep -q "^Waiting" "$WORK/err" && fail "a second prepare_wine waited: $(cat "$WORK/err")"
  for pid in $(cat "$STUB_LINGERING"); do alive "$pid" || fail "the wine server's stand-in was ended with a run"; done
}

# Runs that use one prefix while another checks or repairs it.
group_sharing() {
  # A check that fails once, while another run uses the prefix: the prefix is
  # checked again and goes on working; the other run's program runs to its
  # end, nothing is ended or removed, and the failure is said once it passed.
  working_prefix "$WORK/busy"
  : >"$STUB_LOG"
  rm -f "$WORK/first.result"
  STUB_UNTIL="$WORK/first.go" use first "$WORK/busy" 60 & first=$!
  running first || fail "the first run never ran its program"
  flock -n "$WORK/busy.lock" true && fail "a run using the prefix does not hold its lock"
  QV_WINE_CHECKS=3 STUB_FAIL_ONCE="$WORK/failed-once" use second "$WORK/busy" 0 || fail "a check that failed once stopped the run: $(cat "$WORK/second.err")"
  touch "$WORK/first.go"
  wait "$first" || fail "the run using the prefix failed: $(cat "$WORK/first.err")"
  [ "$(cat "$WORK/first.result" 2>/dev/null)" = ran ] || fail "the run using the prefix lost its program"
  [ "$(cat "$WORK/second.result" 2>/dev/null)" = ran ] || fail "the run whose check failed once did not go on"
  [ "$(cat "$WORK/second.err")" = "The check of the wine prefix $WORK/busy failed once before it passed: 'wine cmd /c exit 0' ended with status 1 (wine: failed to start the process)." ] ||
    fail "a check that failed once said: $(cat "$WORK/second.err")"
  grep -q -e wineserver -e removed "$STUB_LOG" && fail "a check that failed once ended the wine server or removed the prefix"
  released "$WORK/busy.lock" || fail "runs that ended still hold the lock"
}

# A repair that waits for the runs that use the prefix.
group_repair() {
  working_prefix "$WORK/busy"
  # A prefix that stops working while another run uses it: the run that finds
  # it broken waits, naming the run in the way, and makes it afresh only when
  # that run has ended.
  : >"$STUB_LOG"
  rm -f "$WORK/first.result" "$WORK/second.err"
  STUB_UNTIL="$WORK/first.go" use first "$WORK/busy" 60 & first=$!
  running first || fail "the first run never ran its program"
  touch "$WORK/busy/drive_c/broken"
  use second "$WORK/busy" 0 & second=$!
  for _ in $(seq 600); do grep -q Waiting "$WORK/second.err" 2>/dev/null && break; sleep 0.1; done
  touch "$WORK/first.go"
  wait "$second" || fail "the run that found the prefix broken failed: $(cat "$WORK/second.err")"
  wait "$first" || fail "the run using the prefix failed: $(cat "$WORK/first.err")"
  [ "$(cat "$WORK/first.result" 2>/dev/null)" = ran ] || fail "the prefix was pulled from under a run using it"
  [ "$(grep -n -e 'first ended' -e 'wineserver -k' "$STUB_LOG" | cut -d: -f2 | tr '\n' ,)" = "first ended,wineserver -k," ] ||
    fail "the prefix was made afresh before the run using it ended: $(cat "$STUB_LOG")"
  made_afresh "$WORK/busy" || fail "the broken prefix was not made afresh"
  grep -Eq "^Waiting for the wine prefix $WORK/busy, which does not work here: it is in use by process [0-9]+(, process [0-9]+)*; this run makes it afresh when no other run uses it\.\$" "$WORK/second.err" &&
    [ "$(grep -c '^Waiting' "$WORK/second.err")" = 1 ] || fail "the run that waited to repair said: $(cat "$WORK/second.err")"
}

# A job's leftovers, and a step that fails.
group_jobs() {
  # A job that leaves processes of its own behind (a test's wine program
  # blocked on a pipe, say), also in a session of their own: they are ended
  # QV_LEFT_WAIT seconds after the job's command, which is said, and the
  # lock is held until then.
  prepare "$WORK/left" || fail "a prefix was not made: $(cat "$WORK/err")"
  (export WINEPREFIX="$WORK/left" QV_LEFT_WAIT=1; source "$COMMON"
    run_job --wine bash -c 'sleep 600 & echo "$!" >"$1"; setsid sleep 600 & echo "$!" >>"$1"' leaves "$WORK/left.pid") 2>"$WORK/err" ||
    fail "a job that left processes behind failed: $(cat "$WORK/err")"
  for pid in $(cat "$WORK/left.pid"); do alive "$pid" && fail "a process that a job left behind goes on"; done
  grep -q "^The job 'bash -c .*' left processes behind ([0-9]* [0-9]*); they are ended\.\$" "$WORK/err" ||
    fail "a job that left processes behind said: $(cat "$WORK/err")"

  # A failing step ends the script with its name and status; the next step
  # does not run.
  out=$( (source "$COMMON"; step "the second step" false; echo "ran on") 2>&1); status=$?
  [ "$status" = 1 ] || fail "a failed step ended the script with status $status"
  [ "$out" = "STOPPED: the second step failed (exit status 1)." ] || fail "a failed step said: $out"
  out=$( (source "$COMMON"; step "a step" true; echo "ran on") 2>&1)
  [ "$out" = "ran on" ] || fail "a passing step said: $out"
}

# A python3 that cannot run the supervisor (none on PATH, or too old): the
# run stops at once, saying what it needs, before any job or check.
group_python() {
  mkdir -p "$WORK/no-python" "$WORK/old-python"
  for tool in bash dirname nproc mktemp rm setsid id sleep sed "$WORK/bin/stand-in" "$WORK/bin/recording"; do
    ln -s "$(command -v "$tool")" "$WORK/no-python/${tool##*/}"
  done
  cp -P "$WORK/no-python/"* "$WORK/old-python/"
  printf '#!/bin/sh\necho 3.6.9\nexit 1\n' >"$WORK/old-python/python3"
  chmod +x "$WORK/old-python/python3"
  while IFS='|' read -r name said; do
    full_run "$name" "$WORK/prefix-$name" PATH="$WORK/$name"
    ended "$run" || { fail "the run $name did not stop"; kill -KILL -- "-$run"; }
    wait "$run"
    [ "$(cat "$WORK/$name.err")" = "STOPPED: $said, and the scripts' supervisor (scripts/wine_supervisor.py) needs Python 3.8 or later as python3. Install it (apt-get install python3), or put a newer one first on PATH." ] ||
      fail "the run $name said: $(cat "$WORK/$name.err")"
    [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: FAILED (stopped: $said, and the scripts' supervisor (scripts/wine_supervisor.py) needs Python 3.8 or later as python3)" ] ||
      fail "the run $name ended with: $(tail -n 1 "$WORK/$name.out")"
    [ "$(cut -d' ' -f1 "$WORK/$name.phases")" = install ] || fail "the run $name went on: $(cat "$WORK/$name.phases")"
  done <<CASES
no-python|there is no python3 on PATH
old-python|python3 on PATH ($WORK/old-python/python3) is Python 3.6.9
CASES
}

# Whole runs of test-all.sh stopped by a signal, one phase after the other
# (its stand-in made slow, with children that it starts as it starts and
# as it ends): SIGINT to the run's process group (a terminal's Ctrl-C),
# SIGTERM or SIGHUP to the script. Each run ends (within 30 s, a bound only
# a hang reaches) with every stand-in of the run asked to end by SIGTERM
# before any SIGKILL (or ended by itself), the idle wine process ended,
# runs no report script for its verdict, says nothing but what stopped it,
# leaves nothing in the temporary folder and no hold on the prefix's lock,
# and says what stopped it in its last line, with the signal's status. A
# run stopped before the making leaves the prefix as it was; one stopped
# while it removed the old prefix or made the new one leaves it unfinished,
# and the next run makes it afresh.
stop_cases() {  # lines of: name, phase, slow stand-in, signal, to, status, what the run was doing
  local name phase slow signal to status doing script pid idle before got
  while IFS='|' read -r name phase slow signal to status doing; do
    working_prefix "$WORK/$name-prefix" "$(case "$phase" in making | removing) echo broken ;; esac)"
    before=$(stat -c %i "$WORK/$name-prefix")
    full_run "$name" "$WORK/$name-prefix" "$slow" STUB_CHILDREN="$phase"
    script=$run
    if ! pid=$(started_phase "$name" "$phase"); then
      fail "the run $name never reached its $phase"
      kill -TERM "$script"
      wait "$script"
      continue
    fi
    if [ "$to" = group ]; then kill -"$signal" -- "-$script"; else kill -"$signal" "$script"; fi
    ended "$script" || { fail "the run $name did not stop"; kill -KILL -- "-$script"; }
    wait "$script"
    got=$?
    idle=$(cat "$WORK/$name.idle" 2>/dev/null)
    [ "$got" = "$status" ] || fail "the run $name stopped by SIG$signal ended with status $got"
    [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: FAILED (stopped by SIG$signal during $doing)" ] ||
      fail "the run $name ended with: $(tail -n 1 "$WORK/$name.out")"
    [ "$(cat "$WORK/$name.err")" = "STOPPED: stopped by SIG$signal during $doing; its jobs are ended." ] ||
      fail "the run $name said: $(cat "$WORK/$name.err")"
    grep -qx "$phase $pid TERM" "$WORK/$name.ends" || fail "the $phase of the run $name was not ended by SIGTERM"
    [ -z "$(unasked "$name")" ] || fail "stand-ins of the run $name were not asked to end: $(unasked "$name")"
    [ -z "$idle" ] || ! alive "$idle" || fail "the idle wine process of the run $name goes on"
    grep -s -e skipped_tests -e retried_tests "$WORK/$name.python" && fail "the run $name ran python3 for its verdict"
    [ -z "$(ls -A "$WORK/$name.tmp")" ] || fail "the run $name left in the temporary folder: $(ls -A "$WORK/$name.tmp")"
    released "$WORK/$name-prefix.lock" || fail "the run $name still holds the lock"
    case "$phase" in
      making | removing)
        [ "$(cat "$WORK/$name-prefix.state")" = "being made" ] || fail "the run $name marked its unfinished prefix as made"
        : >"$STUB_LOG"
        prepare "$WORK/$name-prefix" && made_afresh "$WORK/$name-prefix" ||
          fail "the prefix that the run $name left unfinished was not made afresh: $(cat "$WORK/err")"
        ;;
      *)
        [ "$(stat -c %i "$WORK/$name-prefix" 2>/dev/null)" = "$before" ] && [ -f "$WORK/$name-prefix/drive_c/mine" ] ||
          fail "the run $name did not leave its prefix in its place"
        ;;
    esac
  done
}

# The cases, a line each: name, phase, slow stand-in, signal, to whom,
# status, what the run was doing. Each is a group of its own ("stop NAME").
STOPS="\
installing|install|STUB_INSTALL_SECONDS=600|TERM|script|143|installing the packages a fresh machine lacks (scripts/install-deps.sh)
checking|check|STUB_CHECK_SECONDS=600|INT|group|130|the check of the wine prefix
removing|removing|STUB_REMOVE_SECONDS=600|INT|group|130|the making of the wine prefix
making|making|STUB_MAKING_SECONDS=600|INT|group|130|the making of the wine prefix
making-term|making|STUB_MAKING_SECONDS=600|TERM|script|143|the making of the wine prefix
building|build-linux|STUB_BUILD_SECONDS=600|HUP|script|129|the Linux release build (build/)
tests-int|tests-windows|STUB_TEST_SECONDS=600|INT|group|130|the Windows tests under wine
tests-term|tests-windows|STUB_TEST_SECONDS=600|TERM|script|143|the Windows tests under wine
tests-hup|tests-windows|STUB_TEST_SECONDS=600|HUP|script|129|the Windows tests under wine
formatting|format|STUB_FORMAT_SECONDS=600|TERM|script|143|the source format check"
group_stop() {  # name of the case
  local line
  line=$(grep "^${1:-}|" <<<"$STOPS") || { fail "no stop case named '${1:-}'"; return; }
  stop_cases <<<"$line"
}

# A run whose script is killed outright (SIGKILL) during the Windows tests:
# its tests go on (until the test lets them end), and hold the prefix, so a
# run that finds the prefix broken meanwhile waits for them (naming them,
# not the killed script) and makes it afresh only after their end.
group_killed() {
  : >"$STUB_LOG"
  working_prefix "$WORK/orphaned"
  full_run killed "$WORK/orphaned" STUB_TEST_SECONDS=60 STUB_UNTIL="$WORK/killed.go"
  script=$run
  running killed/windows || fail "the run to kill never ran its tests"
  disown "$script"  # its end by SIGKILL is not reported
  kill -KILL "$script"
  while alive "$script"; do sleep 0.1; done
  touch "$WORK/orphaned/drive_c/broken"
  prepare "$WORK/orphaned" & repair=$!
  for _ in $(seq 600); do grep -q Waiting "$WORK/err" 2>/dev/null && break; sleep 0.1; done
  touch "$WORK/killed.go"
  wait "$repair" || fail "the run after a killed one failed: $(cat "$WORK/err")"
  [ "$(cat "$WORK/killed/windows.result")" = ran ] || fail "the tests of a killed script lost their prefix"
  [ "$(grep -e "killed/windows.result ended" -e "wineserver -k" "$STUB_LOG" | sed 's/.* //' | tr '\n' ,)" = "ended,-k," ] ||
    fail "the prefix was made afresh under the tests of a killed script: $(cat "$STUB_LOG")"
  grep -q "^Waiting for the wine prefix $WORK/orphaned, which does not work here: it is in use by process [0-9]" "$WORK/err" ||
    fail "the run after a killed one said: $(cat "$WORK/err")"
  grep -q "process $script[,;]" "$WORK/err" && fail "a killed script was named as a user of the prefix: $(cat "$WORK/err")"
}

# A making whose supervisor is killed outright (SIGKILL): its wineboot
# goes on without the lock until the next run, which ends it with the
# prefix's wine server, and makes the prefix afresh.
group_killed_making() {
  working_prefix "$WORK/cut" broken
  : >"$STUB_LOG"
  (export STUB_MAKING_SECONDS=600 STUB_PHASES="$WORK/cut.phases"; prepare "$WORK/cut") & first=$!
  pid=$(started_phase cut making) || fail "the making never started"
  supervisor=$(ps -o ppid= -p "$pid")
  kill -KILL $supervisor
  wait "$first" && fail "a run whose supervisor was killed passed"
  : >"$STUB_LOG"
  prepare "$WORK/cut" || fail "the run after a killed making failed: $(cat "$WORK/err")"
  made_afresh "$WORK/cut" || fail "the prefix of a killed making was not made afresh"
  [ -e "$STUB_CLASH" ] && fail "the run after a killed making made the prefix beside its wineboot"
  ended "$pid" || fail "the wineboot of a killed making goes on"
}

# Two whole runs that find no prefix: one makes it, the other goes on as soon
# as it is made, so their Windows tests run side by side (each runs until
# both have started, or 60 s). Every wine command they run sees no TMPDIR
# (one wine server for the prefix, whatever TMPDIR a run has); each tree's
# tests get a temporary folder of their own inside the run's, which goes
# with the run.
group_two_runs() {
  : >"$STUB_LOG"
  : >"$STUB_TMPDIRS"
  rm -f "$STUB_CLASH"
  full_run first-of-two "$WORK/made-once" STUB_MAKING_SECONDS=1 STUB_TEST_SECONDS=60 STUB_MEET=2
  first=$run
  full_run second-of-two "$WORK/made-once" STUB_MAKING_SECONDS=1 STUB_TEST_SECONDS=60 STUB_MEET=2
  second=$run
  wait "$first" || fail "the first of two runs on a missing prefix failed: $(tail -n 3 "$WORK/first-of-two.out")"
  wait "$second" || fail "the second of two runs on a missing prefix failed: $(tail -n 3 "$WORK/second-of-two.out")"
  [ -e "$STUB_CLASH" ] && fail "two runs made the prefix at the same time"
  [ "$(grep -c wineboot "$STUB_LOG")" = 1 ] || fail "two runs on a missing prefix made it $(grep -c wineboot "$STUB_LOG") times"
  [ "$(grep -e started -e ended "$STUB_LOG" | sed 's/.* //' | tr '\n' ,)" = "started,started,ended,ended," ] ||
    fail "two runs on a missing prefix did not test side by side: $(cat "$STUB_LOG")"
  grep -hEq "^Waiting for the wine prefix $WORK/made-once: (process [0-9]+(, process [0-9]+)*|another run) is making it; this run goes on when that is done\.\$" \
    "$WORK/first-of-two.err" "$WORK/second-of-two.err" || fail "the run that waited said: $(cat "$WORK/first-of-two.err" "$WORK/second-of-two.err")"
  [ -s "$STUB_TMPDIRS" ] && [ "$(sort -u "$STUB_TMPDIRS")" = unset ] ||
    fail "wine commands saw TMPDIRs: $(sort -u "$STUB_TMPDIRS" | tr '\n' ' ')"
  for name in first-of-two second-of-two; do
    [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: PASSED (every build and test)" ] ||
      fail "the run $name ended with: $(tail -n 1 "$WORK/$name.out")"
    [ -s "$WORK/$name.python" ] || fail "the run $name listed no skipped or retried tests"
    for preset in linux asan windows; do
      tmp=$(cat "$WORK/$name/$preset.tmpdir")
      [[ "$tmp" == "$WORK/$name.tmp/"?*/?* ]] || fail "the $preset tests of the run $name had the TMPDIR $tmp"
    done
    [ -z "$(ls -A "$WORK/$name.tmp")" ] || fail "the run $name left in the temporary folder: $(ls -A "$WORK/$name.tmp")"
  done
}

# Each group function but group_stop, and each of the stop cases.
groups() {
  declare -F | sed -n 's/^declare -f group_//p' | grep -vx stop
  cut -d'|' -f1 <<<"$STOPS" | sed 's/^/stop /'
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
