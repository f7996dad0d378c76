# Shared by the build and test scripts: configure and build one tree.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# wine keeps its prefix here; quiet, and never asks for Mono or Gecko. The
# prefix is the scripts' own: it may be deleted at any time and is made again
# by the next run (about 10 s).
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-quorvelix}"

# The three trees, their options and their tests are the presets of
# CMakePresets.json: linux (build/), asan (build-asan/), windows
# (build-windows/). They build with warnings as errors (a developer's own tree
# need not).
configure_and_build() {  # preset
  (cd "$ROOT" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS")
}
build_linux()   { configure_and_build linux; }
build_asan()    { configure_and_build asan; }
build_windows() { configure_and_build windows; }

# Runs the preset's tests (every test, or the unit tests under the sanitizers);
# further arguments go to ctest.
run_tests() {  # preset, ctest arguments...
  (cd "$ROOT" && ctest --preset "$1" -j "$JOBS" "${@:2}")
}

# Runs one step of a script; a step that fails ends the script with a line
# that names it (and the status it ended with) instead of a later, unrelated
# error of a step that needed its output. QV_STOPPED keeps what stopped it.
QV_STOPPED=""
step() {  # what, command...
  local what="$1" rc=0
  shift
  "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    QV_STOPPED="$what failed (exit status $rc)"
    echo "STOPPED: $QV_STOPPED." >&2
    exit "$rc"
  fi
}

# A prefix works when a trivial program runs in it and exits 0 (cmd is part of
# every prefix and needs its kernel32.dll, which a half-made prefix lacks).
wine_prefix_works() {
  timeout 300 wine cmd /c exit 0 >/dev/null 2>&1
}

# Makes the prefix, or brings it up to date after an upgrade of wine.
wine_prefix_make() {
  timeout 300 wineboot -i >/dev/null 2>&1
}

# A prefix that does not work is put aside (as <prefix>.broken, which holds
# only the latest one) and made afresh once: wineboot cannot mend a half-made
# prefix, it fails on it the same way. Checking and repairing hold a lock next
# to the prefix, so that two checkouts that share the prefix and start at the
# same time neither make it side by side nor put it aside under each other.
# The lock is held only for that: the first wine command starts the wine
# server, which outlives this function (the scripts keep it up to their end)
# and would hold the lock as long as it had the lock's descriptor, so no
# command run under the lock gets it (see wine_prefix_check_or_make).
ensure_wine_prefix() {
  local lock="$WINEPREFIX.lock" fd="" rc=0
  mkdir -p "$(dirname "$WINEPREFIX")" 2>/dev/null || true
  # Opened for appending: a run that waits must not wipe the holder's note.
  { exec {fd}>>"$lock"; } 2>/dev/null || true
  if [ -z "$fd" ]; then
    wine_prefix_refused "its lock $lock cannot be made" "Set WINEPREFIX to a prefix in a folder of yours."
    return 1
  fi
  wine_prefix_lock "$fd" "$lock"
  # Closed for the commands run inside: bash keeps its own copy of a
  # descriptor closed this way close-on-exec, so the lock stays held here
  # and no child (the wine server above all) inherits it.
  wine_prefix_check_or_make {fd}>&- || rc=$?
  : >"$lock" 2>/dev/null || true
  exec {fd}>&-
  if [ "$rc" -ne 0 ]; then
    wine_prefix_refused "'wine cmd /c exit 0' ended with status $rc even in a prefix made afresh" \
      "Try 'WINEPREFIX=$WINEPREFIX wineboot -i' to see wine's own message, check that wine runs ('wine --version'), or set WINEPREFIX to a prefix in another folder."
  fi
  return "$rc"
}

# Takes the lock on descriptor fd. A run that has to wait says so once, and
# who holds the lock when the holder has left its note in the lock file; the
# holder then leaves its own note, which goes when it lets the lock go.
wine_prefix_lock() {  # fd, lock file
  local holder
  if ! flock -n "$1"; then
    holder=$(head -n 1 "$2" 2>/dev/null || true)
    echo "Waiting for the wine prefix $WINEPREFIX: ${holder:-another run} is checking or making it; this run goes on when that is done." >&2
    flock "$1"
  fi
  echo "process $BASHPID (scripts of $ROOT)" >"$2" 2>/dev/null || true
}

# Makes the prefix when there is none; puts one that does not work aside and
# makes it afresh. The status is that of the last check.
wine_prefix_check_or_make() {
  if [ ! -d "$WINEPREFIX" ]; then wine_prefix_make || true; fi
  wine_prefix_works && return 0
  echo "The wine prefix $WINEPREFIX does not work; making it afresh (the old one goes to $WINEPREFIX.broken)." >&2
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX.broken"
  if [ -e "$WINEPREFIX" ]; then mv "$WINEPREFIX" "$WINEPREFIX.broken"; fi
  wine_prefix_make || true
  wine_prefix_works
}

# The one message of a prefix that cannot be used: the prefix, what failed
# and what to try.
wine_prefix_refused() {  # what failed, what to try
  echo "STOPPED: the wine prefix $WINEPREFIX does not work: $1. $2" >&2
}

# Every wine process of a prefix talks to one wine server, which the first of
# them starts with its services and which goes a few seconds after the last
# one ends; started afresh in the middle of parallel wine starts it holds them
# up for seconds. The Windows build lists each test program's cases under
# wine, and each case is a wine process of its own. So, before anything else
# runs under wine: the prefix is checked (and made, or made afresh) once, and
# one idle wine process (cmd waiting on a pipe from this shell) keeps the
# server up until the script ends. The pipe closes when the shell exits,
# killed or not, and with it the idle process; the server then goes by itself.
prepare_wine() {
  if ! ensure_wine_prefix; then
    QV_STOPPED="the wine prefix $WINEPREFIX does not work"
    exit 1
  fi
  if [ -z "${QV_WINE_HOLD_PID:-}" ]; then
    coproc QV_WINE_HOLD { exec wine cmd /c pause >/dev/null 2>&1; }
  fi
}
