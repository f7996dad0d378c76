# Shared by the build and test scripts: configure and build one tree.
# Every job sources this file again (by its absolute path, QV_COMMON), so
# what it works out once is passed on to them.
if [ "${BASH_SOURCE[0]}" = "${QV_COMMON:-}" ] && [ -n "${QV_ROOT:-}" ]; then
  ROOT="$QV_ROOT"
else
  ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fi
export QV_ROOT="$ROOT" QV_COMMON="$ROOT/scripts/common.sh" JOBS="${JOBS:-$(nproc)}"

# wine keeps its prefix here; quiet, and never asks for Mono or Gecko. The
# prefix is the scripts' own: it may be deleted at any time and is made again
# by the next run (about 10 s).
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-quorvelix}"

# This wine (Debian's) keeps its server's socket in a folder under TMPDIR
# (/tmp when it is unset) whose name it keeps in the prefix: wine processes
# of one prefix that see different TMPDIRs start a server each, which the
# lock cannot keep apart and a repair's `wineserver -k` does not reach. So
# every wine command of the scripts runs without TMPDIR, as the Windows
# tree's emulator does (cmake/mingw-w64-x86_64.cmake): one server per prefix,
# whatever TMPDIR the user or a job has.
wine_env() {  # command...
  env -u TMPDIR "$@"
}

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

# Installs what a fresh machine lacks. As root it is a job; otherwise it runs
# in the foreground, since sudo asks for the password on the terminal, which
# a job (a session of its own) does not have.
install_packages() {
  if [ "$(id -u)" -eq 0 ]; then
    run_job bash "$ROOT/scripts/install-deps.sh"
  else
    bash "$ROOT/scripts/install-deps.sh"
  fi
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
  local pid status=0 tmp=""
  [ -z "$QV_RUN_TMP" ] || tmp=$(mktemp -d "$QV_RUN_TMP/job.XXXXXXXXXXXX")
  (
    close_kept_streams
    [ -z "$tmp" ] || export TMPDIR="$tmp"
    exec setsid bash -c 'source "$1"; shift; job_hold "$@"' qv-job "$QV_COMMON" "$QV_LOCK_FD" "$@"
  ) &
  pid=$!
  QV_JOBS+=("$pid")
  wait "$pid" || status=$?
  unset 'QV_JOBS[-1]'
  [ -z "$tmp" ] || rm -rf "$tmp"
  return "$status"
}

# The run's own temporary folder (start_run), removed at its end (end_run):
# each job gets a folder of its own in it as its TMPDIR, removed when the job
# ends, so that what a stopped test leaves there goes with the run. Without
# one (a script that did not start a run) jobs keep the TMPDIR they have.
# The job's folder has a long name: in /tmp, its path is then longer than
# the 20 to 30 characters at which a few tests' expected one-line messages
# wrap (their texts hold a path in TMPDIR).
QV_RUN_TMP=""
start_run() {
  QV_RUN_TMP=$(mktemp -d)
  stop_on_signals
}
end_run() {
  [ -z "$QV_RUN_TMP" ] || rm -rf "$QV_RUN_TMP"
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
  local fd="$1" note="" sid="" stop="" status=0 holder
  shift
  if [ "$1" = --wine ]; then
    shift
    if [ -z "$fd" ]; then
      wine_prefix_open_lock fd || return 1
      wine_prefix_lock "$fd" "$WINEPREFIX.lock"
    fi
    holder=$BASHPID
    note=$(wine_prefix_note "$holder")
    wine_prefix_add_note "$WINEPREFIX.lock" "$note"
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
# them) and processes that have ended. Its status is 0 also when there are
# none (ps then ends with 1), as the script that stops may run under errexit.
job_processes() {  # session
  { ps -o pid=,stat=,args= -s "$1" 2>/dev/null || true; } | awk '
    $2 ~ /^Z/ { next }
    tolower($3) ~ /^c:\\windows\\system32\\(explorer|services|winedevice|plugplay|svchost|rpcss|wineboot|winemenubuilder)\.exe$/ { next }
    { print $1 }'
}

# Ends a job's processes: SIGTERM to each, and SIGKILL to those still there
# QV_STOP_GRACE seconds later (a wine program blocked on a pipe may not end
# otherwise); short enough that a stopped run ends within 5 s.
QV_STOP_GRACE="${QV_STOP_GRACE:-3}"
job_end() {  # session
  local pids tick
  pids=$(job_processes "$1")
  [ -z "$pids" ] || kill -TERM $pids 2>/dev/null || true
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
# What it says goes to the script's own standard output and error, kept at
# the start (QV_STDOUT, QV_STDERR), also when the signal comes while a
# command's output goes to a file; no other process gets these copies
# (close_kept_streams).
QV_SIGNALLED=""
QV_STDOUT=""
QV_STDERR=""
stop_on_signals() {
  exec {QV_STDOUT}>&1 {QV_STDERR}>&2
  trap 'stopped_by_signal INT 130' INT
  trap 'stopped_by_signal TERM 143' TERM
  trap 'stopped_by_signal HUP 129' HUP
}
close_kept_streams() {
  [ -z "$QV_STDOUT" ] || exec {QV_STDOUT}>&- {QV_STDERR}>&-
}
stopped_by_signal() {  # signal, exit status
  local pid
  trap '' INT TERM HUP
  exec >&"$QV_STDOUT" 2>&"$QV_STDERR"
  QV_SIGNALLED="stopped by SIG$1${QV_DOING:+ during $QV_DOING}"
  echo "STOPPED: $QV_SIGNALLED; its jobs are ended." >&2
  [ -z "$QV_SHORT" ] || job_end "$QV_SHORT"
  for pid in "${QV_JOBS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${QV_JOBS[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$QV_MAKING" ] || wine_prefix_undo_making
  rm -f "${QV_WINE_SAID:-}"
  [ -z "${QV_LOCK_NOTE:-}" ] || wine_prefix_forget_note "$WINEPREFIX.lock" "$QV_LOCK_NOTE"
  exit "$2"
}

# A prefix works when a trivial program runs in it and exits 0 (cmd is part of
# every prefix and needs its kernel32.dll, which a half-made prefix lacks).
# On a loaded machine wine now and then fails to start a process in a sound
# prefix, so one failed check is not yet a broken prefix: it is tried again, a
# few times a little apart. Each try runs as a short job (run_short). Says
# nothing: QV_WINE_FAILS counts the
# tries that failed, and QV_WINE_FAILURE says how the last one ended, with
# wine's last line. Wine's words go through a file: the wine server that the
# check starts outlives it and would keep a pipe open.
QV_WINE_CHECKS="${QV_WINE_CHECKS:-3}"
QV_WINE_CHECK_PAUSE="${QV_WINE_CHECK_PAUSE:-2}"
QV_WINE_FAILS=0
QV_WINE_FAILURE=""
wine_prefix_works() {
  local try status
  QV_WINE_FAILS=0 QV_WINE_FAILURE=""
  QV_WINE_SAID="$(mktemp)"
  for ((try = 1; ; try++)); do
    status=0
    run_short env -u TMPDIR timeout 300 wine cmd /c exit 0 </dev/null >/dev/null 2>"$QV_WINE_SAID" || status=$?
    [ "$status" -eq 0 ] && break
    QV_WINE_FAILS=$try
    QV_WINE_FAILURE="'wine cmd /c exit 0' ended with status $status$(wine_said "$QV_WINE_SAID")"
    [ "$try" -lt "$QV_WINE_CHECKS" ] || break
    sleep "$QV_WINE_CHECK_PAUSE"
  done
  rm -f "$QV_WINE_SAID"
  QV_WINE_SAID=""
  return "$status"
}

# Runs a short program in a session of its own, as a job does but without a
# holder: a signal stops the script at once (stopped_by_signal ends it), and
# the wine server's services that a wine command may start (they serve every
# run) do not get the terminal's Ctrl-C. It gets no descriptor of the lock.
QV_SHORT=""
run_short() {  # program, arguments...
  local status=0
  (
    close_kept_streams
    [ -z "$QV_LOCK_FD" ] || exec {QV_LOCK_FD}>&-
    exec setsid "$@"
  ) &
  QV_SHORT=$!
  wait "$QV_SHORT" || status=$?
  QV_SHORT=""
  return "$status"
}

# The last line wine wrote, as " (...)", or nothing.
wine_said() {  # file
  local last
  last=$(sed '/^[[:space:]]*$/d' "$1" 2>/dev/null | tail -n 1)
  [ -n "$last" ] && echo " ($last)"
}

# Says, when the check passed only when tried again, how its failed tries
# ended (the last of them).
wine_prefix_say_retried() {
  local times="$QV_WINE_FAILS times"
  [ "$QV_WINE_FAILS" -gt 0 ] || return 0
  [ "$QV_WINE_FAILS" -gt 1 ] || times=once
  [ "$QV_WINE_FAILS" -ne 2 ] || times=twice
  echo "The check of the wine prefix $WINEPREFIX failed $times before it passed: $QV_WINE_FAILURE." >&2
}

# Makes the prefix, or brings it up to date after an upgrade of wine.
wine_prefix_make() {
  wine_env timeout 300 wineboot -i </dev/null >/dev/null 2>&1
}

# Ends the prefix's wine server and with it every wine process of the prefix
# (only with the lock held alone, when they are this run's), and waits for
# its end. No descriptor of the lock goes to it.
wine_prefix_end_server() {
  {
    wine_env timeout 10 wineserver -k
    wine_env timeout 10 wineserver -w
  } </dev/null >/dev/null 2>&1 {QV_LOCK_FD}>&- || true
}

# The prefix is shared by every checkout on the machine, and a lock beside it
# keeps one run from pulling it from under another: a run holds the lock
# shared from its check to its end, and each of its jobs that uses wine
# holds it until its last process has ended (run_job), so a run's tests keep
# it even when their script was killed. Only making or repairing the prefix
# (which ends its wine server and moves it aside) holds the lock alone, the
# job that makes it included. So a run repairs only a prefix that no other
# run is using, and a run that finds it being made goes on as soon as it is
# made. Each holder notes itself in the lock file (wine_prefix_note), which
# names the runs that another has to wait for; a note whose process has
# ended is not read. No wine process holds the lock: no job's command gets
# its descriptor (job_hold).
QV_WAITED_ALONE=""
QV_MAKING=""  # "aside" while the prefix is made afresh, "checked" once the new one passed
ensure_wine_prefix() {
  local lock="$WINEPREFIX.lock" fd="" rc=0 me=$BASHPID
  wine_prefix_path_usable || return 1
  wine_prefix_open_lock fd || return 1
  QV_LOCK_FD="$fd"
  QV_LOCK_NOTE=$(wine_prefix_note "$me")
  QV_WAIT_SAID=""
  while :; do
    wine_prefix_lock "$fd" "$lock"
    wine_prefix_add_note "$lock" "$QV_LOCK_NOTE"
    # Wine runs on a missing prefix only under the lock held alone, as it
    # would begin to make the prefix itself.
    if [ -d "$WINEPREFIX" ] && wine_prefix_works; then
      wine_prefix_say_retried
      [ ! -e "$WINEPREFIX.aside" ] ||
        echo "The wine prefix $WINEPREFIX works; $WINEPREFIX.aside beside it is the prefix as it was before a run that was killed made it afresh: delete it when you no longer need it." >&2
      break
    fi
    wine_prefix_forget_note "$lock" "$QV_LOCK_NOTE"
    wine_prefix_lock_alone "$fd" "$lock" || continue
    notes_locked -x "$lock" wine_prefix_write_notes "$lock" "$QV_LOCK_NOTE"
    wine_prefix_check_or_make || rc=$?
    QV_DOING="the check of the wine prefix"
    flock -s "$fd"
    break
  done
  if [ "$rc" -ne 0 ]; then
    wine_prefix_forget_note "$lock" "$QV_LOCK_NOTE"
    QV_LOCK_NOTE="" QV_LOCK_FD=""
    exec {fd}>&-
    [ -n "$QV_STOPPED" ] && return "$rc"
    QV_STOPPED="wine does not start"
    echo "STOPPED: wine itself does not start: $QV_WINE_FAILURE, even in a wine prefix made afresh; the wine prefix $WINEPREFIX is left as it was. Try 'wine --version' to see whether wine runs at all, and 'WINEPREFIX=$WINEPREFIX wineboot -i' to see wine's own message." >&2
    return "$rc"
  fi
  wine_prefix_drop_note_at_end "$lock" "$QV_LOCK_NOTE" "$me" {fd}>&-
}

# The prefix must be an absolute path (wine refuses a relative one) with a
# folder or nothing at it: anything else there is someone's file, which the
# scripts leave as it is.
wine_prefix_path_usable() {
  local what
  case "$WINEPREFIX" in
    /*) ;;
    *)
      wine_prefix_refused "does not work: it is not an absolute path, which wine refuses" \
        "Set WINEPREFIX to an absolute path, such as $PWD/$WINEPREFIX."
      return 1 ;;
  esac
  if [ -d "$WINEPREFIX" ] || { [ ! -e "$WINEPREFIX" ] && [ ! -L "$WINEPREFIX" ]; }; then return 0; fi
  if [ -L "$WINEPREFIX" ]; then
    what="symbolic link to $(readlink "$WINEPREFIX")"
    if [ -e "$WINEPREFIX" ]; then what+=", which is not a folder"; else what+=", which leads nowhere"; fi
  else
    what=$(stat -c %F "$WINEPREFIX" 2>/dev/null) || what="file"
  fi
  wine_prefix_refused "cannot be used: there is a $what at its place, not a folder" \
    "It is left as it is: move it away, or set WINEPREFIX to another path."
  return 1
}

# Opens the lock file for reading and writing (the notes of the runs that
# hold the lock stay; a file that can only be appended to fails here, as
# its notes could never be dropped) on a new descriptor, whose number goes
# to the variable named. When it cannot be opened, says why and what to do,
# and returns 1.
wine_prefix_open_lock() {  # name of the variable
  local lock="$WINEPREFIX.lock" folder opened why
  folder=$(dirname "$WINEPREFIX")
  if ! why=$(mkdir -p "$folder" 2>&1); then
    wine_prefix_refused "cannot be used: its folder $folder cannot be made (${why##*: })" \
      "Set WINEPREFIX to a prefix in a folder of yours."
    return 1
  fi
  { exec {opened}<>"$lock"; } 2>/dev/null || true
  if [ -n "${opened:-}" ]; then
    printf -v "$1" '%s' "$opened"
    return 0
  fi
  why=$( (: <>"$lock") 2>&1)
  if [ -e "$lock" ] || [ -L "$lock" ]; then
    wine_prefix_refused "cannot be used: its lock $lock cannot be written (${why##*: })" \
      "$(wine_prefix_lock_advice "$lock")"
  else
    wine_prefix_refused "cannot be used: its lock $lock cannot be made in $folder (${why##*: })" \
      "Set WINEPREFIX to a prefix in a folder of yours."
  fi
  return 1
}

# What to do about a lock file that cannot be written, by what it is.
wine_prefix_lock_advice() {  # lock file
  local flags=""
  if [ -d "$1" ]; then
    echo "It is a folder: remove it, and the next run makes the file."
    return
  fi
  flags=$(lsattr -d "$1" 2>/dev/null) && flags=${flags%% *}
  case "$flags" in
    *i*) echo "It is immutable: 'chattr -i $1' (as root) clears that." ;;
    *a*) echo "It is append-only: 'chattr -a $1' (as root) clears that." ;;
    *) echo "Make it writable again, or delete it while no run uses the prefix." ;;
  esac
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
# while this run waits. QV_WAITED_ALONE says whether it had to wait.
wine_prefix_lock_alone() {  # fd, lock file
  local found
  found=$(wine_prefix_identity)
  QV_WAITED_ALONE=""
  flock -n -x "$1" && return 0
  QV_WAITED_ALONE=1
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

# A holder's note in the lock file: "process N (scripts of <checkout>)" and,
# after a tab, when that process started (clock ticks since boot), which
# tells it from a later process that got the same id.
wine_prefix_note() {  # process id
  printf 'process %s (scripts of %s)\t%s' "$1" "$ROOT" "$(process_started "$1")"
}

# When a process started, in clock ticks since boot (field 22 of
# /proc/<pid>/stat, counted after the name, which may hold spaces), or
# nothing when there is no such process.
process_started() {  # process id
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -r -a fields <<<"${stat##*) }"
  echo "${fields[19]:-}"
}

# The notes of the lock file's runs, but the one given, joined by ", ";
# "another run" when there is none.
wine_prefix_users() {  # lock file, note to leave out
  local who
  who=$(notes_locked -s "$1" wine_prefix_live_notes "$1" "${2:-}" | cut -f1 | awk '{ printf "%s%s", sep, $0; sep = ", " }')
  echo "${who:-another run}"
}

# The lines of the lock file whose process is the one that wrote it (same id,
# same start), but the one given.
wine_prefix_live_notes() {  # lock file, note to leave out
  local line pid
  while IFS= read -r line; do
    [ "$line" != "$2" ] && [[ "$line" == *$'\t'* ]] || continue
    pid=${line#process }
    pid=${pid%% *}
    [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(process_started "$pid")" = "${line##*$'\t'}" ] && echo "$line"
  done 2>/dev/null <"$1" || true
}

# Adds a note to the lock file.
wine_prefix_add_note() {  # lock file, note
  notes_locked -x "$1" wine_prefix_append_note "$1" "$2"
}
wine_prefix_append_note() {  # lock file, note
  { printf '%s\n' "$2" >>"$1"; } 2>/dev/null || true
}

# Drops one note from the lock file, and those of processes that have ended.
# The file is rewritten in place: the lock lives on the file, which must stay
# the same file.
wine_prefix_forget_note() {  # lock file, note
  notes_locked -x "$1" wine_prefix_drop_note "$1" "$2"
}
wine_prefix_drop_note() {  # lock file, note
  local rest
  rest=$(wine_prefix_live_notes "$1" "$2")
  wine_prefix_write_notes "$1" "$rest"
}
wine_prefix_write_notes() {  # lock file, the notes (lines)
  { printf '%s' "${2:+$2$'\n'}" >"$1"; } 2>/dev/null || true
}

# Runs a command that reads (-s) or edits (-x) the notes, holding a lock of
# their own meanwhile. An edit rewrites the file, and one that read it while
# another rewrote it would drop the notes it did not see: those of runs
# still holding the prefix, which a waiting run would then not name. The
# lock file's own lock is the prefix's, so the notes' lock is taken on the
# folder that holds it; it is held for the few milliseconds of an edit, and
# an edit goes on unguarded after 10 s rather than never.
notes_locked() {  # -s or -x, lock file, command...
  local mode="$1" folder="" rc=0
  { exec {folder}<"$(dirname "$2")"; } 2>/dev/null || folder=""
  [ -z "$folder" ] || flock "$mode" -w 10 "$folder" 2>/dev/null || true
  "${@:3}" || rc=$?
  [ -z "$folder" ] || exec {folder}<&-
  return "$rc"
}

# Drops the script's note when the script has ended (however it ended). It
# starts no other program but sleep; its standard streams are closed, so no
# one waiting for the script's output waits for it.
wine_prefix_drop_note_at_end() {  # lock file, note, pid of the script
  (
    exec </dev/null >/dev/null 2>&1
    close_kept_streams
    while kill -0 "$3" 2>/dev/null; do sleep 0.5; done
    wine_prefix_forget_note "$1" "$2"
  ) &
}

# Makes the prefix when there is none; makes one that does not work afresh
# (wineboot cannot mend a half-made prefix, it fails on it the same way),
# keeping it aside until the new one works: then it goes to <prefix>.broken
# (which holds only the latest one). When the new one does not work either,
# wine itself does not start, and the old prefix (or none) is left in its
# place. Run with the lock held alone, so no other run is using the prefix.
# A prefix that a run killed outright left aside is put back first, when
# its place is empty. The prefix is checked once more when this run had to
# wait (another run may have mended it meanwhile). The status is that of the
# last check.
wine_prefix_check_or_make() {
  local aside="$WINEPREFIX.aside" recheck="$QV_WAITED_ALONE" old="" why
  wine_prefix_path_usable || return 1
  if [ -d "$aside" ] && [ ! -e "$WINEPREFIX" ]; then
    mv "$aside" "$WINEPREFIX" || return 1
    echo "The wine prefix $WINEPREFIX, which a run that was killed while it made it afresh had left aside as $aside, is put back." >&2
    recheck=1
  fi
  if [ -d "$WINEPREFIX" ]; then
    if [ -n "$recheck" ] && wine_prefix_works; then
      wine_prefix_say_retried
      return 0
    fi
    if [ -e "$aside" ] || [ -L "$aside" ]; then
      wine_prefix_refused "does not work, and $aside beside it is the prefix as it was before a run that was killed made it afresh" \
        "Delete the one of the two you do not want to keep: without $WINEPREFIX the next run puts $aside back and checks it."
      return 1
    fi
    old="$QV_WINE_FAILURE"
    wine_prefix_end_server
    if ! why=$(mv "$WINEPREFIX" "$aside" 2>&1); then
      wine_prefix_refused "does not work and cannot be set aside to be made afresh (${why##*: })" \
        "Delete it while no run uses it; the next run makes it again."
      return 1
    fi
  fi
  QV_MAKING=aside
  QV_DOING="the making of the wine prefix"
  run_job --wine wine_prefix_make || true
  if ! wine_prefix_works; then
    wine_prefix_undo_making
    return 1
  fi
  QV_MAKING=checked
  if [ -d "$aside" ]; then
    rm -rf "$WINEPREFIX.broken"
    mv "$aside" "$WINEPREFIX.broken"
    echo "The wine prefix $WINEPREFIX did not work ($old); it is made afresh, and the old one is kept as $WINEPREFIX.broken." >&2
  fi
  QV_MAKING=""
}

# Ends an unfinished making of the prefix (a failed one, or one that a signal
# stopped): ends its wine processes, which with the lock held alone are this
# run's, and puts the old prefix back in its place, or in <prefix>.broken
# once the new one has passed its check. Nothing stays aside.
wine_prefix_undo_making() {
  local aside="$WINEPREFIX.aside"
  wine_prefix_end_server
  if [ "$QV_MAKING" = checked ]; then
    if [ -d "$aside" ]; then
      rm -rf "$WINEPREFIX.broken"
      mv "$aside" "$WINEPREFIX.broken"
    fi
  else
    rm -rf "$WINEPREFIX"
    if [ -d "$aside" ]; then mv "$aside" "$WINEPREFIX"; fi
  fi
  QV_MAKING=""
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
      close_kept_streams
      exec setsid bash -c 'source "$1"; shift; job_hold "$@"' qv-job "$QV_COMMON" "$QV_LOCK_FD" --wine \
        wine_env wine cmd /c pause >/dev/null 2>&1
    }
    QV_JOBS+=("$QV_WINE_HOLD_PID")
  fi
}
