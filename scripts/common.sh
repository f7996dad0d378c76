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
# On a loaded machine wine now and then fails to start a process in a sound
# prefix, so one failed check is not yet a broken prefix: it is checked again,
# a few times a little apart, and each failure is said on standard error.
# Wine's own words go through a file: the wine server that the check starts
# outlives it and would keep a pipe open.
QV_WINE_CHECKS="${QV_WINE_CHECKS:-3}"
QV_WINE_CHECK_PAUSE="${QV_WINE_CHECK_PAUSE:-2}"
wine_prefix_works() {
  local try status said again
  said="$(mktemp)"
  for ((try = 1; ; try++)); do
    status=0 again=""
    timeout 300 wine cmd /c exit 0 >/dev/null 2>"$said" || status=$?
    [ "$status" -eq 0 ] && break
    [ "$try" -lt "$QV_WINE_CHECKS" ] && again="; checking again in $QV_WINE_CHECK_PAUSE s"
    echo "The check of the wine prefix $WINEPREFIX failed: 'wine cmd /c exit 0' ended with status $status$(wine_said "$said")$again." >&2
    [ -n "$again" ] || break
    sleep "$QV_WINE_CHECK_PAUSE"
  done
  rm -f "$said"
  return "$status"
}

# The last line wine wrote, as " (...)", or nothing.
wine_said() {  # file
  local last
  last=$(sed '/^[[:space:]]*$/d' "$1" 2>/dev/null | tail -n 1)
  [ -n "$last" ] && echo " ($last)"
}

# Makes the prefix, or brings it up to date after an upgrade of wine.
wine_prefix_make() {
  timeout 300 wineboot -i >/dev/null 2>&1
}

# The prefix is shared by every checkout on the machine, and a lock beside it
# keeps one run from pulling it from under another: every run that uses the
# prefix holds the lock shared from its check to its end, and only making or
# repairing the prefix (which ends its wine server and moves it aside) holds
# the lock alone. So a run repairs only a prefix that no other run is using,
# and a run that finds it being made waits for it. Each run notes itself in
# the lock file ("process N (scripts of <checkout>)", a line per run), which
# names the runs that another has to wait for.
#
# No wine process may hold the lock: the first wine command starts the wine
# server, which outlives this function and the script (a few seconds), and
# would hold the lock as long as it had the lock's descriptor. So the script
# closes the descriptor for every command run under the lock, and once the
# prefix works, hands the lock to a small process of its own that holds it
# until the script ends and starts nothing (wine_prefix_hold).
ensure_wine_prefix() {
  local lock="$WINEPREFIX.lock" fd="" rc=0 note
  case "$WINEPREFIX" in
    /*) ;;
    *)
      wine_prefix_refused "it is not an absolute path, which wine refuses" \
        "Set WINEPREFIX to an absolute path, such as $PWD/$WINEPREFIX."
      return 1 ;;
  esac
  note="process $BASHPID (scripts of $ROOT)"
  mkdir -p "$(dirname "$WINEPREFIX")" 2>/dev/null || true
  # Opened for appending: the notes of the runs that hold the lock stay.
  { exec {fd}>>"$lock"; } 2>/dev/null || true
  if [ -z "$fd" ]; then
    wine_prefix_refused "its lock $lock cannot be made" "Set WINEPREFIX to a prefix in a folder of yours."
    return 1
  fi
  wine_prefix_lock "$fd" "$lock" -s
  echo "$note" >>"$lock"
  # Run with the descriptor closed: bash keeps its own copy of a descriptor
  # closed this way close-on-exec, so the lock stays held here and no child
  # inherits it. Wine runs on a missing prefix only under the lock held
  # alone, as it would begin to make the prefix itself.
  if ! { [ -d "$WINEPREFIX" ] && wine_prefix_works {fd}>&-; }; then
    wine_prefix_lock "$fd" "$lock" -x "$note"
    echo "$note" >"$lock"
    wine_prefix_check_or_make {fd}>&- || rc=$?
    flock -s "$fd"
  fi
  if [ "$rc" -ne 0 ]; then
    wine_prefix_forget_note "$lock" "$note"
    exec {fd}>&-
    wine_prefix_refused "'wine cmd /c exit 0' ended with status $rc even in a prefix made afresh" \
      "Try 'WINEPREFIX=$WINEPREFIX wineboot -i' to see wine's own message, check that wine runs ('wine --version'), or set WINEPREFIX to a prefix in another folder."
    return "$rc"
  fi
  wine_prefix_hold "$fd" "$lock" "$note" "$BASHPID"
  exec {fd}>&-
}

# Takes the lock on descriptor fd, shared (-s) or alone (-x). A run that has
# to wait says so once, naming the runs it waits for from their notes (its
# own note aside): one that makes or repairs the prefix, when this run waits
# to use it; the runs that use it, when this run waits to repair it; the one
# that makes it, when there is none yet.
wine_prefix_lock() {  # fd, lock file, -s or -x, own note
  local who
  flock -n "$3" "$1" && return 0
  who=$(grep -vxF -e "${4:-}" "$2" 2>/dev/null | awk '{ printf "%s%s", sep, $0; sep = ", " }' || true)
  who="${who:-another run}"
  if [ "$3" = -s ]; then
    echo "Waiting for the wine prefix $WINEPREFIX: $who is making or repairing it; this run goes on when that is done." >&2
  elif [ -d "$WINEPREFIX" ]; then
    echo "Waiting for the wine prefix $WINEPREFIX, which does not work here: it is in use by $who; this run makes it afresh when no other run uses it." >&2
  else
    echo "Waiting for the wine prefix $WINEPREFIX: $who is making it; this run goes on when that is done." >&2
  fi
  flock "$3" "$1"
}

# Drops one run's note from the lock file, which is rewritten in place: the
# lock lives on the file, which must stay the same file.
wine_prefix_forget_note() {  # lock file, note
  local rest
  rest=$(grep -vxF -e "$2" "$1" 2>/dev/null) || true
  printf '%s' "${rest:+$rest$'\n'}" >"$1" 2>/dev/null || true
}

# Holds the lock shared, on the descriptor it inherits, until the process
# that took it ends, then drops that run's note. It starts no other program
# but sleep, so no wine process ever gets the lock; its standard streams are
# closed, so no one waiting for the script's output waits for it.
wine_prefix_hold() {  # fd, lock file, note, owner pid
  (
    exec </dev/null >/dev/null 2>&1
    while kill -0 "$4" 2>/dev/null; do sleep 0.5; done
    wine_prefix_forget_note "$2" "$3"
  ) &
}

# Makes the prefix when there is none; puts one that does not work aside
# (as <prefix>.broken, which holds only the latest one) and makes it afresh
# once: wineboot cannot mend a half-made prefix, it fails on it the same way.
# Run with the lock held alone, so no other run is using the prefix; it is
# checked once more first, since another run may have made or mended it
# while this one waited. The status is that of the last check.
wine_prefix_check_or_make() {
  if [ ! -d "$WINEPREFIX" ]; then
    wine_prefix_make || true
  else
    wine_prefix_works && return 0
    echo "The wine prefix $WINEPREFIX does not work; making it afresh (the old one goes to $WINEPREFIX.broken)." >&2
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX.broken"
    mv "$WINEPREFIX" "$WINEPREFIX.broken"
    wine_prefix_make || true
  fi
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
