# Shared by the build and test scripts: configure and build one tree.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_COMMON="$ROOT/scripts/common.sh"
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
# need not). Each build and each test run is a job (run_job); those of the
# Windows tree use wine (its build lists the test cases under wine).
cmake_build() {  # preset
  cd "$ROOT" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"
}
configure_and_build() { preset_job "$1" cmake_build "$1"; }
build_linux()   { configure_and_build linux; }
build_asan()    { configure_and_build asan; }
build_windows() { configure_and_build windows; }

# Runs the preset's tests (every test, or the unit tests under the sanitizers);
# further arguments go to ctest.
ctest_run() {  # preset, ctest arguments...
  cd "$ROOT" && ctest --preset "$1" -j "$JOBS" "${@:2}"
}
run_tests() { preset_job "$1" ctest_run "$@"; }

preset_job() {  # preset, command...
  if [ "$1" = windows ]; then run_job --wine "${@:2}"; else run_job "${@:2}"; fi
}

# Runs one step of a script; a step that fails ends the script with a line
# that names it (and the status it ended with) instead of a later, unrelated
# error of a step that needed its output. QV_STOPPED keeps what stopped it,
# QV_DOING what the script is doing (for a signal that stops it).
QV_STOPPED=""
QV_DOING=""
step() {  # what, command...
  local what="$1" rc=0
  shift
  QV_DOING="$what"
  "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    QV_STOPPED="$what failed (exit status $rc)"
    echo "STOPPED: $QV_STOPPED." >&2
    exit "$rc"
  fi
}

# A job is a command that runs in a session of its own, with a holder: a
# small process, in a session of its own as well, that waits for the job's
# last process. So neither the terminal's Ctrl-C nor a kill of the script's
# process group reaches a job by itself, and no job outlives the script
# unseen: a script stopped by a signal ends its jobs (stopped_by_signal) and
# says so. A job that uses wine (--wine) holds the prefix's lock shared, in
# its holder, until the last process of the job has ended, and notes itself
# in the lock file: the job may outlive a script killed outright (SIGKILL),
# and the prefix is not repaired under its wine processes. No process of the
# job gets the lock's descriptor, so no wine server started by the job keeps
# it. The job's command is a program or a function of this file.
QV_JOBS=()  # the holders of the script's running jobs
QV_LOCK_FD=""  # the script's own hold on the prefix's lock (ensure_wine_prefix)
QV_LOCK_NOTE=""  # and its note in the lock file
run_job() {  # [--wine], command...
  local pid status=0
  setsid bash -c 'source "$1"; shift; job_hold "$@"' qv-job "$QV_COMMON" "$QV_LOCK_FD" "$@" &
  pid=$!
  QV_JOBS+=("$pid")
  wait "$pid" || status=$?
  unset 'QV_JOBS[-1]'
  return "$status"
}

# The holder of a job (the leader of its own session): takes the lock when the
# job uses wine (keeping the one the script holds, or taking it shared when
# the script holds none), starts the job as a session of its own, and waits
# for it and for every process it left; its status is the job's. Processes
# still there QV_LEFT_WAIT seconds after the job's command ended (a wine
# program that its test left blocked on a pipe, say) are ended, and said on
# standard error. On SIGTERM or SIGHUP it ends the job (job_end) and still
# waits for it.
job_hold() {  # fd of the script's lock or "", [--wine], command...
  local fd="$1" note="" sid="" stop="" status=0
  shift
  if [ "$1" = --wine ]; then
    shift
    if [ -z "$fd" ]; then
      wine_prefix_open_lock fd || return 1
      wine_prefix_lock "$fd" "$WINEPREFIX.lock"
    fi
    note="process $BASHPID (scripts of $ROOT)"
    echo "$note" >>"$WINEPREFIX.lock"
  elif [ -n "$fd" ]; then
    exec {fd}>&-
    fd=""
  fi
  trap 'stop=1; [ -z "$sid" ] || job_end "$sid"' TERM HUP
  if [ -n "$fd" ]; then job_start "$@" {fd}>&-; else job_start "$@"; fi
  sid=$!
  [ -z "$stop" ] || job_end "$sid"
  until wait "$sid"; status=$?; ! kill -0 "$sid" 2>/dev/null; do :; done
  job_wait_left "$sid" "$*"
  [ -z "$note" ] || wine_prefix_forget_note "$WINEPREFIX.lock" "$note"
  return "$status"
}

QV_LEFT_WAIT="${QV_LEFT_WAIT:-10}"
job_wait_left() {  # session, command
  local tick left
  for ((tick = 0; tick < QV_LEFT_WAIT * 5; tick++)); do
    [ -n "$(job_processes "$1")" ] || return 0
    sleep 0.2
  done
  left=$(job_processes "$1" | tr '\n' ' ')
  [ -n "$left" ] || return 0
  echo "The job '$2' left processes behind (${left% }); they are ended." >&2
  job_end "$1"
  while [ -n "$(job_processes "$1")" ]; do sleep 0.2; done
}

# The job gets the holder's standard input (the idle wine process reads its
# pipe), which bash would otherwise replace by /dev/null.
job_start() {  # command...
  setsid bash -c 'source "$1"; shift; "$@"' qv-job "$QV_COMMON" "$@" <&0 &
}

# The processes of a job's session, but the services of the wine server
# (which serve every wine process of the prefix, whichever of them started
# them) and processes that have ended.
job_processes() {  # session
  ps -o pid=,stat=,args= -s "$1" 2>/dev/null | awk '
    $2 ~ /^Z/ { next }
    tolower($3) ~ /^c:\\windows\\system32\\(explorer|services|winedevice|plugplay|svchost|rpcss|wineboot|winemenubuilder)\.exe$/ { next }
    { print $1 }'
}

# Ends a job's processes: SIGTERM to each, and SIGKILL to those still there
# QV_STOP_GRACE seconds later (a wine program blocked on a pipe may not end
# otherwise).
QV_STOP_GRACE="${QV_STOP_GRACE:-5}"
job_end() {  # session
  local pids tick
  pids=$(job_processes "$1")
  [ -z "$pids" ] || kill -TERM $pids 2>/dev/null
  for ((tick = 0; tick < QV_STOP_GRACE * 10; tick++)); do
    pids=$(job_processes "$1")
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  kill -KILL $pids 2>/dev/null || true
}

# A script that SIGINT, SIGTERM or SIGHUP stops ends its jobs (and waits for
# them), says so, and exits with the signal's status (128 + its number);
# QV_SIGNALLED says what stopped it, for the verdict. (Bash runs the EXIT
# trap after a signal with the status 0, so each signal has its own trap.)
QV_SIGNALLED=""
stop_on_signals() {
  trap 'stopped_by_signal INT 130' INT
  trap 'stopped_by_signal TERM 143' TERM
  trap 'stopped_by_signal HUP 129' HUP
}
stopped_by_signal() {  # signal, exit status
  local pid
  trap '' INT TERM HUP
  QV_SIGNALLED="stopped by SIG$1${QV_DOING:+ during $QV_DOING}"
  echo "STOPPED: $QV_SIGNALLED; its jobs are ended." >&2
  for pid in "${QV_JOBS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${QV_JOBS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -f "${QV_WINE_SAID:-}"
  [ -z "${QV_LOCK_NOTE:-}" ] || wine_prefix_forget_note "$WINEPREFIX.lock" "$QV_LOCK_NOTE"
  exit "$2"
}

# A prefix works when a trivial program runs in it and exits 0 (cmd is part of
# every prefix and needs its kernel32.dll, which a half-made prefix lacks).
# On a loaded machine wine now and then fails to start a process in a sound
# prefix, so one failed check is not yet a broken prefix: it is checked again,
# a few times a little apart, and each failure is said on standard error.
# Wine's own words go through a file: the wine server that the check starts
# outlives it and would keep a pipe open. The check, like the making of a
# prefix, runs in a session of its own: the wine server's services that it
# may start serve every run and must not get the terminal's Ctrl-C.
QV_WINE_CHECKS="${QV_WINE_CHECKS:-3}"
QV_WINE_CHECK_PAUSE="${QV_WINE_CHECK_PAUSE:-2}"
wine_prefix_works() {
  local try status again
  QV_WINE_SAID="$(mktemp)"
  for ((try = 1; ; try++)); do
    status=0 again=""
    timeout 300 setsid wine cmd /c exit 0 </dev/null >/dev/null 2>"$QV_WINE_SAID" || status=$?
    [ "$status" -eq 0 ] && break
    [ "$try" -lt "$QV_WINE_CHECKS" ] && again="; checking again in $QV_WINE_CHECK_PAUSE s"
    echo "The check of the wine prefix $WINEPREFIX failed: 'wine cmd /c exit 0' ended with status $status$(wine_said "$QV_WINE_SAID")$again." >&2
    [ -n "$again" ] || break
    sleep "$QV_WINE_CHECK_PAUSE"
  done
  rm -f "$QV_WINE_SAID"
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
  timeout 300 setsid wineboot -i </dev/null >/dev/null 2>&1
}

# The prefix is shared by every checkout on the machine, and a lock beside it
# keeps one run from pulling it from under another: a run holds the lock
# shared from its check to its end, and each of its jobs that uses wine
# holds it until its last process has ended (run_job), so a run's tests keep
# it even when their script was killed. Only making or repairing the prefix
# (which ends its wine server and moves it aside) holds the lock alone. So a
# run repairs only a prefix that no other run is using, and a run that finds
# it being made goes on as soon as it is made. Each holder notes itself in
# the lock file ("process N (scripts of <checkout>)", a line each), which
# names the runs that another has to wait for; a note whose process has
# ended is not read. No wine process holds the lock: the descriptor is closed
# for every command run under it.
ensure_wine_prefix() {
  local lock="$WINEPREFIX.lock" fd="" rc=0 note
  case "$WINEPREFIX" in
    /*) ;;
    *)
      wine_prefix_refused "does not work: it is not an absolute path, which wine refuses" \
        "Set WINEPREFIX to an absolute path, such as $PWD/$WINEPREFIX."
      return 1 ;;
  esac
  wine_prefix_open_lock fd || return 1
  note="process $BASHPID (scripts of $ROOT)"
  QV_WAIT_SAID=""
  while :; do
    wine_prefix_lock "$fd" "$lock"
    echo "$note" >>"$lock"
    # Run with the descriptor closed: bash keeps its own copy of a
    # descriptor closed this way close-on-exec, so the lock stays held here
    # and no child inherits it. Wine runs on a missing prefix only under the
    # lock held alone, as it would begin to make the prefix itself.
    if [ -d "$WINEPREFIX" ] && wine_prefix_works {fd}>&-; then break; fi
    wine_prefix_forget_note "$lock" "$note"
    wine_prefix_lock_alone "$fd" "$lock" || continue
    echo "$note" >"$lock"
    wine_prefix_check_or_make {fd}>&- || rc=$?
    flock -s "$fd"
    break
  done
  if [ "$rc" -ne 0 ]; then
    wine_prefix_forget_note "$lock" "$note"
    exec {fd}>&-
    QV_STOPPED="wine does not start"
    echo "STOPPED: wine itself does not start: 'wine cmd /c exit 0' ended with status $rc even in a wine prefix made afresh; the wine prefix $WINEPREFIX is left as it was. Try 'wine --version' to see whether wine runs at all, and 'WINEPREFIX=$WINEPREFIX wineboot -i' to see wine's own message." >&2
    return "$rc"
  fi
  QV_LOCK_FD="$fd"
  QV_LOCK_NOTE="$note"
  wine_prefix_drop_note_at_end "$lock" "$note" "$BASHPID" {fd}>&-
}

# Opens the lock file for appending (the notes of the runs that hold the
# lock stay) on a new descriptor, whose number goes to the variable named.
# When it cannot be opened, says why and returns 1.
wine_prefix_open_lock() {  # name of the variable
  local lock="$WINEPREFIX.lock" folder opened why
  folder=$(dirname "$WINEPREFIX")
  if ! why=$(mkdir -p "$folder" 2>&1); then
    wine_prefix_refused "cannot be used: its folder $folder cannot be made (${why##*: })" \
      "Set WINEPREFIX to a prefix in a folder of yours."
    return 1
  fi
  { exec {opened}>>"$lock"; } 2>/dev/null || true
  if [ -n "${opened:-}" ]; then
    printf -v "$1" '%s' "$opened"
    return 0
  fi
  why=$( (: >>"$lock") 2>&1)
  if [ -e "$lock" ]; then
    wine_prefix_refused "cannot be used: its lock $lock cannot be written (${why##*: })" \
      "Make it writable again (an immutable file shows an 'i' in 'lsattr', which 'chattr -i' clears), or delete it while no run uses the prefix."
  else
    wine_prefix_refused "cannot be used: its lock $lock cannot be made in $folder (${why##*: })" \
      "Set WINEPREFIX to a prefix in a folder of yours."
  fi
  return 1
}

# Takes the lock shared on descriptor fd. A run that has to wait (while
# another makes or repairs the prefix) says so, naming the runs it waits for
# from their notes; a run says once that it waits (QV_WAIT_SAID).
wine_prefix_lock() {  # fd, lock file
  flock -n -s "$1" && return 0
  wine_prefix_say_waiting "$WINEPREFIX: $(wine_prefix_users "$2") is making or repairing it; this run goes on when that is done."
  until flock -s -w 1 "$1"; do :; done
}

# Takes the lock alone, to make or repair the prefix, once no other run uses
# it; returns 1, holding nothing, as soon as the prefix has changed (another
# run made or repaired it), so that this run checks it again instead of
# waiting for the other's end. Tried once a second: the lock is not held
# while this run waits.
wine_prefix_lock_alone() {  # fd, lock file
  local found
  found=$(wine_prefix_identity)
  flock -n -x "$1" && return 0
  if [ "$found" = none ]; then
    wine_prefix_say_waiting "$WINEPREFIX: $(wine_prefix_users "$2") is making it; this run goes on when that is done."
  else
    wine_prefix_say_waiting "$WINEPREFIX, which does not work here: it is in use by $(wine_prefix_users "$2"); this run makes it afresh when no other run uses it."
  fi
  until flock -x -w 1 "$1"; do
    [ "$(wine_prefix_identity)" = "$found" ] || return 1
  done
}

# The prefix folder as "device:inode", or "none": a prefix made or made
# afresh is another folder.
wine_prefix_identity() {
  stat -c '%d:%i' "$WINEPREFIX" 2>/dev/null || echo none
}

wine_prefix_say_waiting() {  # what follows "Waiting for the wine prefix "
  [ -z "${QV_WAIT_SAID:-}" ] || return 0
  QV_WAIT_SAID=1
  echo "Waiting for the wine prefix $1" >&2
}

# The notes of the lock file whose process is alive, but the one given,
# joined by ", "; "another run" when there is none.
wine_prefix_users() {  # lock file, note to leave out
  local who
  who=$(wine_prefix_live_notes "$1" "${2:-}" | awk '{ printf "%s%s", sep, $0; sep = ", " }')
  echo "${who:-another run}"
}

wine_prefix_live_notes() {  # lock file, note to leave out
  local line pid
  while IFS= read -r line; do
    [ "$line" != "$2" ] || continue
    pid=${line#process }
    pid=${pid%% *}
    [[ "$pid" =~ ^[0-9]+$ ]] && [ -e "/proc/$pid" ] && echo "$line"
  done <"$1" 2>/dev/null || true
}

# Drops one note from the lock file, and those of processes that have ended.
# The file is rewritten in place: the lock lives on the file, which must stay
# the same file.
wine_prefix_forget_note() {  # lock file, note
  local rest
  rest=$(wine_prefix_live_notes "$1" "$2")
  printf '%s' "${rest:+$rest$'\n'}" >"$1" 2>/dev/null || true
}

# Drops the script's note when the script has ended (however it ended). It
# starts no other program but sleep; its standard streams are closed, so no
# one waiting for the script's output waits for it.
wine_prefix_drop_note_at_end() {  # lock file, note, pid of the script
  (
    exec </dev/null >/dev/null 2>&1
    while kill -0 "$3" 2>/dev/null; do sleep 0.5; done
    wine_prefix_forget_note "$1" "$2"
  ) &
}

# Makes the prefix when there is none; makes one that does not work afresh
# (wineboot cannot mend a half-made prefix, it fails on it the same way),
# keeping it aside until the new one works: then it goes to <prefix>.broken
# (which holds only the latest one). When the new one does not work either,
# wine itself does not start, and the old prefix (or none) is left in its
# place. Run with the lock held alone, so no other run is using the prefix;
# it is checked once more first, since another run may have made or mended
# it while this one waited. The status is that of the last check.
wine_prefix_check_or_make() {
  local aside="$WINEPREFIX.aside" status=0
  if [ -d "$WINEPREFIX" ]; then
    wine_prefix_works && return 0
    echo "The wine prefix $WINEPREFIX does not work; making it afresh (the old one goes to $WINEPREFIX.broken once the new one works)." >&2
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$aside"
    mv "$WINEPREFIX" "$aside" || return 1
  fi
  wine_prefix_make || true
  wine_prefix_works || status=$?
  if [ "$status" -ne 0 ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    if [ -d "$aside" ]; then mv "$aside" "$WINEPREFIX"; fi
  elif [ -d "$aside" ]; then
    rm -rf "$WINEPREFIX.broken"
    mv "$aside" "$WINEPREFIX.broken"
  fi
  return "$status"
}

# The one message of a prefix that cannot be used: the prefix, what is wrong
# and what to try.
wine_prefix_refused() {  # what is wrong, what to try
  QV_STOPPED="the wine prefix $WINEPREFIX $1"
  echo "STOPPED: the wine prefix $WINEPREFIX $1. $2" >&2
}

# Every wine process of a prefix talks to one wine server, which the first of
# them starts with its services and which goes a few seconds after the last
# one ends; started afresh in the middle of parallel wine starts it holds them
# up for seconds. The Windows build lists each test program's cases under
# wine, and each case is a wine process of its own. So, before anything else
# runs under wine: the prefix is checked (and made, or made afresh) once, and
# one idle wine process (cmd waiting on a pipe from this shell), a job of the
# script, keeps the server up until the script ends. The pipe closes when the
# shell exits, killed or not, and with it the idle process; the server then
# goes by itself.
prepare_wine() {
  QV_DOING="the check of the wine prefix"
  ensure_wine_prefix || exit 1
  if [ -z "${QV_WINE_HOLD_PID:-}" ]; then
    coproc QV_WINE_HOLD {
      exec setsid bash -c 'source "$1"; shift; job_hold "$@"' qv-job "$QV_COMMON" "$QV_LOCK_FD" --wine \
        wine cmd /c pause >/dev/null 2>&1
    }
    QV_JOBS+=("$QV_WINE_HOLD_PID")
  fi
}
