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
# Waits are bounded generously and only for what must come. Only a stop is
# timed, against a bound that no load reaches (5 s, where the stand-ins end
# at once on SIGTERM).
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SCRIPTS="$(cd "$HERE/../../scripts" && pwd)"
COMMON="$SCRIPTS/common.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins: wineboot makes the prefix (STUB_BOOT=ok) or leaves it half made
# (STUB_BOOT=half, status 53, as a real one does); a second wineboot on the
# same prefix while one runs is a clash, recorded in $WORK/clash. "wine
# program" stands for a test run's wine program, which fails when its prefix
# is ended (wineserver -k) or moved while it runs, and ends early once the
# file $STUB_UNTIL is there or $STUB_MEET programs have started (so that runs
# that must overlap wait for each other, not for time); "wine cmd /c pause" waits
# for the end of its input, its process id in $STUB_IDLE; any other wine
# command is the prefix check (STUB_CHECK_SECONDS makes it slow). With
# STUB_LINGER=<seconds>, each leaves a process behind, in a session of its
# own, that keeps the descriptors it inherited for that long, as the wine
# server that the first wine command starts does. With STUB_NO_START set,
# wine and wineboot do not start at all. Every wine command and wineserver
# writes the TMPDIR it sees ("unset" for none) to $STUB_TMPDIRS. The slow
# stand-ins say when they start, and their process id, in $STUB_PHASES
# ("<phase> <pid>"): install, check, making, build-<preset>, tests-<preset>,
# format. python3 notes each start in $STUB_PYTHON.
set_up() {
  WORK="$(mktemp -d)"
  # Lingering stand-ins (see STUB_LINGER) are ended with the test.
  trap 'kill $(cat "$WORK/lingering" 2>/dev/null) 2>/dev/null; rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/linger" <<'STUB'
#!/usr/bin/env bash
echo "${TMPDIR-unset}" >>"$STUB_TMPDIRS"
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
echo "making $$" >>"${STUB_PHASES:-/dev/null}"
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
    [ -z "${STUB_UNTIL:-}" ] || [ ! -e "$STUB_UNTIL" ] || break
    [ -z "${STUB_MEET:-}" ] || [ "$(grep -c ' started$' "$STUB_LOG")" -lt "$STUB_MEET" ] || break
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
echo "check $$" >>"${STUB_PHASES:-/dev/null}"
sleep "${STUB_CHECK_SECONDS:-0}"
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
echo "${TMPDIR-unset}" >>"$STUB_TMPDIRS"
echo "wineserver $*" >>"$STUB_LOG"
[ "$1" = -k ] && echo "$WINEPREFIX" >>"$STUB_KILLS"
exit 0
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
echo "build-$3 $$" >>"${STUB_PHASES:-/dev/null}"
sleep "${STUB_BUILD_SECONDS:-0}"
STUB
  cat >"$WORK/bin/ctest" <<'STUB'
#!/usr/bin/env bash
echo "tests-$2 $$" >>"${STUB_PHASES:-/dev/null}"
for ((i = 1; i < $#; i++)); do [ "${!i}" != --output-junit ] || { j=$((i + 1)); : >"${!j}"; }; done
echo "${TMPDIR-unset}" >"$PWD/$2.tmpdir"
touch "${TMPDIR:-/nonexistent}/left-by-a-test"
[ "$2" = windows ] || exit 0
exec env -u TMPDIR wine program "${STUB_TEST_SECONDS:-0}" "$PWD/windows.result"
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

# A prefix that works, or one that fails its check (broken).
working_prefix() {  # path, [broken]
  mkdir -p "$1/drive_c" && touch "$1/drive_c/kernel32.dll" "$1/drive_c/mine"
  [ -z "${2:-}" ] || touch "$1/drive_c/broken"
}

# A checkout of its own for whole runs: the real test-all.sh and its
# scripts, and stand-ins for the package installer (STUB_INSTALL_SECONDS)
# and the format check (STUB_FORMAT_SECONDS).
checkout() {  # name
  mkdir -p "$WORK/$1/scripts"
  cp "$SCRIPTS/common.sh" "$SCRIPTS/wine_supervisor.py" "$SCRIPTS/test-all.sh" "$SCRIPTS/skipped_tests.py" "$SCRIPTS/retried_tests.py" "$WORK/$1/scripts/"
  printf 'echo "%s $$" >>"${STUB_PHASES:-/dev/null}"\nsleep "${STUB_%s_SECONDS:-0}"\n' install INSTALL >"$WORK/$1/scripts/install-deps.sh"
  printf 'echo "%s $$" >>"${STUB_PHASES:-/dev/null}"\nsleep "${STUB_%s_SECONDS:-0}"\n' format FORMAT >"$WORK/$1/scripts/check-format.sh"
}

# Starts a whole run of test-all.sh in a checkout of that name (made here),
# in a session of its own as a terminal's command is, with the idle wine
# process (its process id in $WORK/<name>.idle), and its temporary files in
# $WORK/<name>.tmp; its output goes to $WORK/<name>.out and .err, its
# stand-ins' starts to $WORK/<name>.phases, its python3 starts to
# $WORK/<name>.python; further variables are set for it. Sets run to the
# script's process id.
full_run() {  # name, prefix, [VARIABLE=value...]
  checkout "$1"
  mkdir -p "$WORK/$1.tmp"
  (unset QV_NO_IDLE; export WINEPREFIX="$2" TMPDIR="$WORK/$1.tmp" STUB_IDLE="$WORK/$1.idle"
    export STUB_PHASES="$WORK/$1.phases" STUB_PYTHON="$WORK/$1.python" "${@:3}"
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

# Waits up to 20 s for no run to hold the prefix's lock: a run's hold ends
# within half a second of the run.
released() {  # lock file
  flock -w 20 "$1" true
}

# Waits up to 20 s for the prefix's notes to name no holder: a note is a
# holder's while the holder keeps it locked, and goes at the holder's end
# (or when a later run finds it unlocked).
notes_gone() {  # prefix
  for _ in $(seq 200); do live_note "$1" || return 0; sleep 0.1; done
  return 1
}
live_note() {  # prefix
  local note
  for note in "$1.holders"/*; do
    [ -f "$note" ] && ! flock -n -s "$note" true && return 0
  done
  return 1
}

# Making and repairing the prefix.
group_making() {
  # A missing prefix is made; a working one is then left alone.
  : >"$STUB_LOG"
  prepare "$WORK/fresh" || fail "a fresh prefix was not made: $(cat "$WORK/err")"
  prepare "$WORK/fresh" || fail "a working prefix was refused"
  [ "$(grep -c wineboot "$STUB_LOG")" = 1 ] || fail "wineboot ran $(grep -c wineboot "$STUB_LOG") times for a new prefix checked twice"
  [ -s "$WORK/err" ] && fail "a working prefix drew: $(cat "$WORK/err")"
  prepare "$WORK/fresh/" || fail "a working prefix named with a trailing slash was refused: $(cat "$WORK/err")"
  [ -e "$WORK/fresh/.lock" ] && fail "a prefix named with a trailing slash got a lock inside it"

  # A half-made prefix is put aside and made afresh, which one line says.
  mkdir -p "$WORK/half/drive_c" && touch "$WORK/half/drive_c/old-file"
  prepare "$WORK/half" || fail "a half-made prefix was not mended: $(cat "$WORK/err")"
  [ -f "$WORK/half/drive_c/kernel32.dll" ] || fail "the mended prefix does not work"
  [ -f "$WORK/half.broken/drive_c/old-file" ] || fail "the broken prefix was not kept as <prefix>.broken"
  [ "$(cat "$WORK/err")" = "The wine prefix $WORK/half did not work ('wine cmd /c exit 0' ended with status 53 (wine: could not load kernel32.dll, status c0000135)); it is made afresh, and the old one is kept as $WORK/half.broken." ] ||
    fail "the repair said: $(cat "$WORK/err")"

  # Two runs that find no prefix at the same time: one makes it, the other
  # waits for it; neither makes it beside the other.
  rm -f "$STUB_CLASH"
  STUB_SLOW=1 prepare "$WORK/shared" & first=$!
  STUB_SLOW=1 prepare "$WORK/shared" & second=$!
  wait "$first" || fail "the first of two side-by-side runs failed"
  wait "$second" || fail "the second of two side-by-side runs failed"
  [ -e "$STUB_CLASH" ] && fail "two runs made the prefix at the same time"
}

# A prefix that never works: wine's own fault, said once.
group_never() {
  # A prefix that cannot be made, and a wine that does not start at all
  # beside a working prefix: one message, which names the prefix, the
  # command that failed with wine's words and what to try; the prefix stays
  # where it is, as it was.
  mkdir -p "$WORK/bad/drive_c" && touch "$WORK/bad/drive_c/mine"
  working_prefix "$WORK/nostart"
  while read -r name env words; do
    if env "$env" bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/$name'"; then
      fail "a prefix that never works was accepted ($name)"
    fi
    [ "$(cat "$WORK/err")" = "STOPPED: wine itself does not start: 'wine cmd /c exit 0' ended with status $words, even in a wine prefix made afresh; the wine prefix $WORK/$name is left as it was. Try 'wine --version' to see whether wine runs at all, and 'WINEPREFIX=$WORK/$name wineboot -i' to see wine's own message." ] ||
      fail "a prefix that never works ($name) said: $(cat "$WORK/err")"
    [ -f "$WORK/$name/drive_c/mine" ] && [ ! -e "$WORK/$name.broken" ] && [ ! -e "$WORK/$name.aside" ] ||
      fail "a prefix was moved although a fresh one did not work either ($name)"
  done <<CASES
bad STUB_BOOT=half 53 (wine: could not load kernel32.dll, status c0000135)
nostart STUB_NO_START=1 1 (wine: could not exec the wine loader)
CASES

  # The same when the undo of that making cannot start wineserver any more
  # (here it is gone from PATH after its first use; a machine out of
  # processes does the same): the old prefix goes back all the same, and
  # the message is the one above. The PATH holds the stand-ins and the few
  # tools they and the scripts need, so that no real wine is found instead.
  mkdir -p "$WORK/gone-bin" "$WORK/tools"
  cp "$WORK/bin/"* "$WORK/gone-bin/"
  sed -i '2i [ "$1" != -w ] || rm -f "$0"' "$WORK/gone-bin/wineserver"
  for tool in bash dirname nproc setsid mkdir rmdir sleep touch rm; do ln -s "$(command -v "$tool")" "$WORK/tools/$tool"; done
  working_prefix "$WORK/server-gone" broken
  if PATH="$WORK/gone-bin:$WORK/tools" STUB_BOOT=half prepare "$WORK/server-gone"; then
    fail "a prefix that never works was accepted (server-gone)"
  fi
  grep -q "^STOPPED: wine itself does not start: " "$WORK/err" || fail "a making undone without wineserver said: $(cat "$WORK/err")"
  [ -f "$WORK/server-gone/drive_c/mine" ] && [ ! -e "$WORK/server-gone.aside" ] ||
    fail "a making undone without wineserver did not put the old prefix back"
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
    [ ! -e "$WORK/$name.lock" ] && [ ! -e "$WORK/$name.aside" ] || fail "$what: it drew files beside it"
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

  # A prefix left aside by a run that was killed while it made it afresh:
  # with nothing in its place, it is put back (and checked); beside a
  # working prefix, it is named with what to do; beside one that does not
  # work, the run stops saying what to do, and touches neither.
  working_prefix "$WORK/put-back.aside"
  : >"$STUB_LOG"
  prepare "$WORK/put-back" || fail "a prefix left aside was not put back: $(cat "$WORK/err")"
  [ -f "$WORK/put-back/drive_c/mine" ] && [ ! -e "$WORK/put-back.aside" ] || fail "a prefix left aside is not back in its place"
  [ "$(cat "$WORK/err")" = "The wine prefix $WORK/put-back, which a run that was killed while it made it afresh had left aside as $WORK/put-back.aside, is put back." ] ||
    fail "a prefix put back said: $(cat "$WORK/err")"
  grep -q wineboot "$STUB_LOG" && fail "a working prefix put back was made afresh"
  working_prefix "$WORK/beside-working"
  working_prefix "$WORK/beside-working.aside"
  prepare "$WORK/beside-working" || fail "a working prefix with one aside was refused: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" = "The wine prefix $WORK/beside-working works; $WORK/beside-working.aside beside it is the prefix as it was before a run that was killed made it afresh: delete it when you no longer need it." ] ||
    fail "a working prefix with one aside said: $(cat "$WORK/err")"
  working_prefix "$WORK/beside-broken" broken
  working_prefix "$WORK/beside-broken.aside"
  if prepare "$WORK/beside-broken"; then fail "a broken prefix with one aside was made afresh"; fi
  [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $WORK/beside-broken does not work, and $WORK/beside-broken.aside beside it is the prefix as it was before a run that was killed made it afresh. Delete the one of the two you do not want to keep: without $WORK/beside-broken the next run puts $WORK/beside-broken.aside back and checks it." ] ||
    fail "a broken prefix with one aside said: $(cat "$WORK/err")"
  [ -f "$WORK/beside-broken/drive_c/broken" ] && [ -f "$WORK/beside-broken.aside/drive_c/mine" ] ||
    fail "a broken prefix with one aside was moved"

  # A relative WINEPREFIX, which wine refuses: said at once, no lock file
  # left where the run started, and no prefix reported as moved aside.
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

  # A WINEPREFIX that is a link to a prefix is locked as that prefix (runs
  # that name it two ways keep each other out), and a broken one is made
  # afresh there, the link kept.
  working_prefix "$WORK/real-prefix" broken
  ln -s "$WORK/real-prefix" "$WORK/linked-prefix"
  exec {held}>>"$WORK/real-prefix.lock"
  flock "$held"
  : >"$WORK/err"
  prepare "$WORK/linked-prefix" {held}>&- & waiting=$!
  for _ in $(seq 300); do grep -q Waiting "$WORK/err" && break; sleep 0.1; done
  grep -q "^Waiting for the wine prefix $WORK/linked-prefix: another run is making or repairing it" "$WORK/err" ||
    fail "a prefix named through a link did not wait for its real lock: $(cat "$WORK/err")"
  exec {held}>&-
  wait "$waiting" || fail "a prefix named through a link was not mended: $(cat "$WORK/err")"
  [ -L "$WORK/linked-prefix" ] && [ -f "$WORK/real-prefix/drive_c/kernel32.dll" ] && [ ! -e "$WORK/real-prefix/drive_c/broken" ] &&
    [ -f "$WORK/real-prefix.broken/drive_c/broken" ] || fail "a prefix named through a link was not made afresh in its place"
  [ ! -e "$WORK/linked-prefix.lock" ] || fail "a prefix named through a link got a lock of its own"
}

# The lock file: what it says of its holders, and what is no lock.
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
  [ "$(stat -c '%i %Y' "$theirs")" = "$before" ] && [ ! -e "$theirs.lock" ] && [ ! -e "$theirs.broken" ] ||
    fail "another user's prefix was touched"
  if [ "$(id -u)" = 0 ]; then
    if prepare "$WORK/their-lock-prefix"; then fail "another user's lock was accepted"; fi
    [ "$(cat "$WORK/err")" = "STOPPED: the wine prefix $WORK/their-lock-prefix cannot be used: its lock $WORK/their-lock-prefix.lock is $whose's, not yours. It is left as it is: set WINEPREFIX to a prefix in a folder of yours." ] ||
      fail "another user's lock said: $(cat "$WORK/err")"
  fi

  # Something else at the place of the notes: the run goes on, and says
  # nothing of it.
  working_prefix "$WORK/noteless"
  touch "$WORK/noteless.holders"
  prepare "$WORK/noteless" || fail "a file at the notes' place stopped the run: $(cat "$WORK/err")"
  [ -s "$WORK/err" ] && fail "a file at the notes' place drew: $(cat "$WORK/err")"

  # A run that finds the lock taken (by a run making or repairing the
  # prefix) says so once, naming the runs that hold it by their notes: a
  # note is named while its holder keeps it locked, not once the holder has
  # ended (its note, left unlocked, goes); the waiting run's own note goes
  # when it ends.
  working_prefix "$WORK/waited"
  mkdir "$WORK/waited.holders"
  echo "process 1 (scripts of /ended/checkout)" >"$WORK/waited.holders/ended"
  echo "process 2 (scripts of /some/checkout)" >"$WORK/waited.holders/live"
  exec {note}<"$WORK/waited.holders/live" {held}>>"$WORK/waited.lock"
  flock "$note"
  flock "$held"
  : >"$WORK/err"
  prepare "$WORK/waited" {held}>&- {note}<&- & waiting=$!  # the locks are the test's alone
  for _ in $(seq 300); do grep -q Waiting "$WORK/err" && break; sleep 0.1; done
  exec {held}>&-
  wait "$waiting" || fail "the run that waited failed: $(cat "$WORK/err")"
  exec {note}<&-
  [ "$(cat "$WORK/err")" = "Waiting for the wine prefix $WORK/waited: process 2 (scripts of /some/checkout) is making or repairing it; this run goes on when that is done." ] ||
    fail "a run that waited said: $(cat "$WORK/err")"
  [ -e "$WORK/waited.holders/ended" ] && fail "the note of a holder that ended stayed"
  released "$WORK/waited.lock" || fail "a run that ended still holds the lock"
  notes_gone "$WORK/waited" || fail "a run's note outlived it: $(cat "$WORK/waited.holders/"*)"

  # The wine server that the check starts outlives prepare_wine but must not
  # hold the lock: the lock is free when the run ends, and a second run does
  # not wait.
  STUB_LINGER=30 prepare "$WORK/lingering-prefix" || fail "a prefix was not made: $(cat "$WORK/err")"
  [ -s "$STUB_LINGERING" ] || fail "the stand-ins left no process behind"
  released "$WORK/lingering-prefix.lock" || fail "a wine process started by prepare_wine holds the lock"
  timeout 60 bash -c "$(declare -f prepare); COMMON='$COMMON' WORK='$WORK' prepare '$WORK/lingering-prefix'" ||
    fail "a second prepare_wine waited for a wine process of the first"
  grep -q "^Waiting" "$WORK/err" && fail "a second prepare_wine waited: $(cat "$WORK/err")"
}

# Runs that use one prefix while another checks or repairs it.
group_sharing() {
  # A check that fails once, while another run uses the prefix: the prefix is
  # checked again and goes on working; the other run's program runs to its
  # end, nothing is ended or moved, and the failure is said once it passed.
  working_prefix "$WORK/busy"
  released "$WORK/busy.lock" || fail "a run that ended still holds the lock"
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
  grep -q wineserver "$STUB_LOG" && fail "a check that failed once ended the wine server"
  [ -e "$WORK/busy.broken" ] && fail "a check that failed once moved the prefix aside"
  released "$WORK/busy.lock" || fail "runs that ended still hold the lock"
  notes_gone "$WORK/busy" || fail "notes outlived their runs: $(cat "$WORK/busy.holders/"*)"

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
  [ -f "$WORK/busy.broken/drive_c/broken" ] || fail "the broken prefix was not kept as <prefix>.broken"
  waits=$(grep -c '^Waiting' "$WORK/second.err")
  grep -Eq "^Waiting for the wine prefix $WORK/busy, which does not work here: it is in use by process [0-9]+ \(scripts of $(cd "$HERE/../.." && pwd)\)(, process [0-9]+ \(scripts of [^)]*\))*; this run makes it afresh when no other run uses it\.\$" "$WORK/second.err" &&
    [ "$waits" = 1 ] || fail "the run that waited to repair said: $(cat "$WORK/second.err")"
}

# A job's leftovers, and a step that fails.
group_jobs() {
  # A job that leaves a process of its own behind (a test's wine program
  # blocked on a pipe, say): it is ended QV_LEFT_WAIT seconds after the job's
  # command, which is said, and the lock is held until then.
  prepare "$WORK/left" || fail "a prefix was not made: $(cat "$WORK/err")"
  (export WINEPREFIX="$WORK/left" QV_LEFT_WAIT=1; source "$COMMON"
    run_job --wine bash -c 'sleep 600 & echo "$!" >"$1"' leaves "$WORK/left.pid") 2>"$WORK/err" ||
    fail "a job that left a process behind failed: $(cat "$WORK/err")"
  alive "$(cat "$WORK/left.pid")" && fail "a process that a job left behind goes on"
  grep -q "^The job 'bash -c .*' left processes behind ([0-9]*); they are ended\.\$" "$WORK/err" ||
    fail "a job that left a process behind said: $(cat "$WORK/err")"

  # A failing step ends the script with its name and status; the next step
  # does not run.
  out=$( (source "$COMMON"; step "the second step" false; echo "ran on") 2>&1); status=$?
  [ "$status" = 1 ] || fail "a failed step ended the script with status $status"
  [ "$out" = "STOPPED: the second step failed (exit status 1)." ] || fail "a failed step said: $out"
  out=$( (source "$COMMON"; step "a step" true; echo "ran on") 2>&1)
  [ "$out" = "ran on" ] || fail "a passing step said: $out"
}

# Whole runs of test-all.sh stopped by a signal, one phase after the other
# (its stand-in made slow): SIGINT to the run's process group (a terminal's
# Ctrl-C), SIGTERM or SIGHUP to the script. Each ends within 5 s (a bound
# that no load reaches: the stand-ins end at SIGTERM), ends the stand-in of
# that phase (and the idle wine process, once there is one), runs no report
# script for its verdict, says nothing but what stopped it, leaves nothing
# in the temporary folder and no hold on (or note of) the prefix's lock, and
# says what stopped it in its last line, with the signal's status. A run
# stopped while it made the prefix afresh leaves the old prefix in its
# place, as it was, and nothing aside; so does one stopped the instant the
# old prefix was set aside (phase "aside": the signal goes as soon as
# <prefix>.aside is there, while the run may not yet have said that it
# makes the prefix).
stop_cases() {  # lines of: name, phase, slow stand-in, signal, to, status, what the run was doing
  local name phase slow signal to status doing script pid idle before got start took
  while IFS='|' read -r name phase slow signal to status doing; do
    working_prefix "$WORK/$name-prefix" "$(case "$phase" in making | aside) echo broken ;; esac)"
    before=$(stat -c %i "$WORK/$name-prefix")
    full_run "$name" "$WORK/$name-prefix" "$slow"
    script=$run
    if [ "$phase" = aside ]; then
      for _ in $(seq 600000); do [ ! -e "$WORK/$name-prefix.aside" ] || break; done
      pid=""
    elif ! pid=$(started_phase "$name" "$phase"); then
      fail "the run $name never reached its $phase"
      kill -TERM "$script"
      wait "$script"
      continue
    fi
    start=$EPOCHREALTIME
    if [ "$to" = group ]; then kill -"$signal" -- "-$script"; else kill -"$signal" "$script"; fi
    for _ in $(seq 600); do alive "$script" || break; sleep 0.05; done
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    if alive "$script"; then
      kill -KILL -- "-$script"  # a stop that hangs fails the case, not the whole test
    fi
    wait "$script"
    got=$?
    awk -v t="$took" 'BEGIN { exit !(t < 5) }' || fail "the run $name took $took s to stop"
    idle=$(cat "$WORK/$name.idle" 2>/dev/null)
    [ "$got" = "$status" ] || fail "the run $name stopped by SIG$signal ended with status $got"
    if [ "$phase" = aside ] && [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: FAILED (stopped by SIG$signal during the check of the wine prefix)" ]; then
      doing="the check of the wine prefix"
    fi
    [ "$(tail -n 1 "$WORK/$name.out")" = "== Verdict: FAILED (stopped by SIG$signal during $doing)" ] ||
      fail "the run $name ended with: $(tail -n 1 "$WORK/$name.out")"
    [ "$(cat "$WORK/$name.err")" = "STOPPED: stopped by SIG$signal during $doing; its jobs are ended." ] ||
      fail "the run $name said: $(cat "$WORK/$name.err")"
    [ -z "$pid" ] || ! alive "$pid" || fail "the $phase of the run $name goes on"
    [ -z "$idle" ] || ! alive "$idle" || fail "the idle wine process of the run $name goes on"
    grep -s -e skipped_tests -e retried_tests "$WORK/$name.python" && fail "the run $name ran python3 for its verdict"
    [ -z "$(ls -A "$WORK/$name.tmp")" ] || fail "the run $name left in the temporary folder: $(ls -A "$WORK/$name.tmp")"
    released "$WORK/$name-prefix.lock" || fail "the run $name still holds the lock"
    notes_gone "$WORK/$name-prefix" || fail "the run $name left its note: $(cat "$WORK/$name-prefix.holders/"*)"
    [ "$(stat -c %i "$WORK/$name-prefix" 2>/dev/null)" = "$before" ] && [ -f "$WORK/$name-prefix/drive_c/mine" ] ||
      fail "the run $name did not leave its prefix in its place"
    [ ! -e "$WORK/$name-prefix.aside" ] && [ ! -e "$WORK/$name-prefix.broken" ] ||
      fail "the run $name left a prefix aside: $(ls -d "$WORK/$name-prefix".*)"
  done
}

# The cases, a line each: name, phase, slow stand-in, signal, to whom,
# status, what the run was doing. Each is a group of its own ("stop NAME").
STOPS="\
installing|install|STUB_INSTALL_SECONDS=60|TERM|script|143|installing the packages a fresh machine lacks (scripts/install-deps.sh)
checking|check|STUB_CHECK_SECONDS=60|INT|group|130|the check of the wine prefix
aside|aside|STUB_SLOW=60|INT|group|130|the making of the wine prefix
making|making|STUB_SLOW=60|INT|group|130|the making of the wine prefix
making-term|making|STUB_SLOW=60|TERM|script|143|the making of the wine prefix
building|build-linux|STUB_BUILD_SECONDS=60|HUP|script|129|the Linux release build (build/)
tests-int|tests-windows|STUB_TEST_SECONDS=60|INT|group|130|the Windows tests under wine
tests-term|tests-windows|STUB_TEST_SECONDS=60|TERM|script|143|the Windows tests under wine
tests-hup|tests-windows|STUB_TEST_SECONDS=60|HUP|script|129|the Windows tests under wine
formatting|format|STUB_FORMAT_SECONDS=60|TERM|script|143|the source format check"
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
  grep -q "^Waiting for the wine prefix $WORK/orphaned, which does not work here: it is in use by process [0-9]* (scripts of $WORK/killed)" "$WORK/err" ||
    fail "the run after a killed one said: $(cat "$WORK/err")"
  grep -q "process $script " "$WORK/err" && fail "a killed script was named as a user of the prefix: $(cat "$WORK/err")"
}

# Two whole runs that find no prefix: one makes it, the other goes on as soon
# as it is made, so their Windows tests run side by side (each runs until
# both have started, or 60 s). Every
# wine command they run sees no TMPDIR (one wine server for the prefix,
# whatever TMPDIR a run has); each tree's tests get a temporary folder of
# their own inside the run's, which goes with the run.
group_two_runs() {
  : >"$STUB_LOG"
  : >"$STUB_TMPDIRS"
  rm -f "$STUB_CLASH"
  full_run first-of-two "$WORK/made-once" STUB_SLOW=1 STUB_TEST_SECONDS=60 STUB_MEET=2
  first=$run
  full_run second-of-two "$WORK/made-once" STUB_SLOW=1 STUB_TEST_SECONDS=60 STUB_MEET=2
  second=$run
  wait "$first" || fail "the first of two runs on a missing prefix failed: $(tail -n 3 "$WORK/first-of-two.out")"
  wait "$second" || fail "the second of two runs on a missing prefix failed: $(tail -n 3 "$WORK/second-of-two.out")"
  [ -e "$STUB_CLASH" ] && fail "two runs made the prefix at the same time"
  [ "$(grep -c wineboot "$STUB_LOG")" = 1 ] || fail "two runs on a missing prefix made it $(grep -c wineboot "$STUB_LOG") times"
  [ "$(grep -e started -e ended "$STUB_LOG" | sed 's/.* //' | tr '\n' ,)" = "started,started,ended,ended," ] ||
    fail "two runs on a missing prefix did not test side by side: $(cat "$STUB_LOG")"
  grep -hEq "^Waiting for the wine prefix $WORK/made-once: (process [0-9]* \(scripts of $WORK/[a-z-]*\)(, process [0-9]* \(scripts of $WORK/[a-z-]*\))*|another run) is making (or repairing )?it; this run goes on when that is done\.\$" \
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
