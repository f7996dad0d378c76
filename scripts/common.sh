# Shared by the build and test scripts: the three trees' builds and tests as
# steps, each a job in a session of its own, so that a stop ends exactly
# what the script started, the process groups that a build tool makes
# inside it included (ninja runs each of its commands in a group of its own).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# bash (5.2) can spin for good, at full speed, on a SIGINT that comes just
# as it begins to wait for a program it started, in the foreground or for a
# command substitution: its own handler for that wait raises the signal
# again and again. Whatever the script does with SIGINT (a trap, or
# ignoring it); only the wait builtin with SIGINT trapped takes it. So the
# stop, which a further Ctrl-C may reach at any moment, waits, lists and
# signals with bash alone: nap is a wait that runs no program, a read with
# a timeout from a pipe that never has data (the script holds its only
# writer).
exec {QV_NAP}<> <(:)
nap() {  # seconds
  read -r -t "$1" -u "$QV_NAP" || true
}

# The Windows tree runs its programs under wine in a prefix of its own,
# build-windows/wineprefix, which its build makes (cmake/wine.sh): nothing
# here chooses or guards a prefix.
WINE_PREFIX="$ROOT/build-windows/wineprefix"

# The three trees, their options and their tests are the presets of
# CMakePresets.json: linux (build/), asan (build-asan/), windows
# (build-windows/). They build with warnings as errors (a developer's own tree
# need not).
cmake_build() {  # preset
  cd "$ROOT" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"
}
build_linux()   { job cmake_build linux; }
build_asan()    { job cmake_build asan; }
build_windows() { job cmake_build windows; }

# Runs the preset's tests; further arguments go to ctest. The Windows tree's
# go through windows_tests.py, which runs once more a case that wine failed
# on its own (it says which failures those are, and why).
ctest_run() {  # preset, ctest arguments...
  cd "$ROOT" || return
  if [ "$1" = windows ]; then
    python3 "$ROOT/scripts/windows_tests.py" build-windows --preset windows -j "$JOBS" "${@:2}"
  else
    ctest --preset "$1" -j "$JOBS" "${@:2}"
  fi
}
run_tests() { job ctest_run "$@"; }

# Installs what a fresh machine lacks. As root it is a step like the others,
# but for how a stop ends it: apt-get, asked to stop by SIGINT, ends before
# its next dpkg run, once the packages of the one at hand are unpacked and
# configured, where a SIGTERM or SIGKILL would leave dpkg's package
# half-installed and every later installing failing until someone repairs
# it by hand (QV_PACKAGES, see stopped). Otherwise it runs in the
# foreground, in the script's own process group, since sudo asks for the
# password on the terminal, which only the terminal's foreground group may
# read; a terminal's Ctrl-C then reaches apt-get as it is.
QV_PACKAGES=""
install_packages() {
  local status=0
  if [ "$(id -u)" -eq 0 ]; then
    QV_PACKAGES=1
    job bash "$ROOT/scripts/install-deps.sh" || status=$?
    QV_PACKAGES=""
  else
    bash "$ROOT/scripts/install-deps.sh" || status=$?
  fi
  return "$status"
}

# What stopped the script, in the verdict's words: a step that failed, or a
# signal.
QV_STOPPED=""

# Runs one step of a script; a step that fails ends the script with a line
# that names it (and the status it ended with) instead of a later, unrelated
# error of a step that needed its output.
step() {  # what, command...
  local rc=0
  doing "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "STOPPED: $1 failed (exit status $rc)." >&2
    QV_STOPPED="stopped: $1 failed (exit status $rc)"
    exit "$rc"
  fi
}

# Runs a command as what the script is doing, for a signal that stops it:
# QV_DOING names it while it runs, QV_DONE once it is over, so that a signal
# between two steps names the one before.
QV_DOING=""
QV_DONE=""
doing() {  # what, command...
  local rc=0
  QV_DOING="$1"
  "${@:2}" || rc=$?
  QV_DOING="" QV_DONE="$1"
  return "$rc"
}

# A job runs a command (a program or a function of these scripts) in the
# background, in a session of its own (setsid), and waits for it: the job's
# status is the command's, whatever it is. Every process the command starts
# stays in that session, whatever process group it is put in, unless it
# leaves the session on purpose, as wine's server and services do (stop_wine
# ends those) and as dpkg does under apt-get. So a terminal's Ctrl-C, which
# reaches the terminal's foreground group, does not reach a job by itself:
# the script, which it stops, ends the job's session, never its own group,
# which may be its caller's. A job reads no terminal, and gets a temporary
# folder of its own in the run's, which goes with the run. A function runs
# in a bash of its own, the session's first process, which reads the
# script's options, functions, ROOT and JOBS from a pipe: what else it needs
# comes as arguments.
#
# QV_JOB is the running job's session, the id of its first process: the
# background subshell leads no process group (the script runs without job
# control), so setsid makes the session in that very process rather than
# in a child of its own. A stop that comes while a job starts
# (QV_STARTING), before the script knows that id, is only noted
# (QV_STOP_ASKED) and acted on as soon as it does.
QV_JOB=""
QV_STARTING=""
QV_STOP_ASKED=""
job() {  # command...
  local status=0 tmp=""
  [ -z "$QV_RUN_TMP" ] || tmp=$(mktemp -d "$QV_RUN_TMP/job.XXXXXXXXXXXX")
  QV_STARTING=1
  (
    [ -z "$tmp" ] || export TMPDIR="$tmp"
    exec {QV_NAP}<&-
    [ -z "$QV_STDOUT" ] || exec {QV_STDOUT}>&- {QV_STDERR}>&-
    exec setsid "$BASH" -c 'source /dev/fd/3 && exec 3<&- && "$@"' job "$@" \
      3<<<"$(set +o; declare -p ROOT JOBS; declare -f)"
  ) </dev/null &
  QV_JOB=$!
  QV_STARTING=""
  [ -z "$QV_STOP_ASKED" ] || stopped $QV_STOP_ASKED
  wait "$QV_JOB" || status=$?
  QV_JOB=""
  [ -z "$tmp" ] || rm -rf "$tmp"
  return "$status"
}

# The run's own temporary folder, removed at its end (end_run). The job's
# folder in it has a long name: in /tmp, its path is then longer than the 20
# to 30 characters at which a few tests' expected one-line messages wrap
# (their texts hold a path in TMPDIR).
QV_RUN_TMP=""
start_run() {
  QV_RUN_TMP=$(mktemp -d)
  stop_on_signals
}
end_run() {
  rm -rf -- "$QV_RUN_TMP"
}

# Once a script finishes (its EXIT trap: the verdict, the removal of the
# run's folder), every build and test has ended and all that is left is to
# say how they went: the script and the commands it runs then ignore
# SIGINT, SIGTERM and SIGHUP, and a command that fails does not cut the end
# short.
finishing() {
  trap '' INT TERM HUP
  set +e
}

# A script that SIGINT, SIGTERM or SIGHUP stops before it finishes (stopped)
# asks every process group of its running job's session to end (SIGTERM),
# ends the Windows tree's wine server and with it every wine process of the
# tree's prefix, kills (SIGKILL) what is still there after QV_GRACE seconds,
# waits until the session is empty (10 s at most, for a process that even a
# SIGKILL does not end at once), says so or names the processes left, and
# exits with the signal's status (128 + its number); QV_STOPPED says what
# stopped it, for the verdict. The installing (QV_PACKAGES) is asked by
# SIGINT instead, and waited for however long it takes, with neither
# SIGTERM nor SIGKILL (install_packages says why). What it says goes to the
# script's own standard output and error, kept at the start (QV_STDOUT,
# QV_STDERR), also when the signal comes while a command's output goes to a
# file. (Bash runs the EXIT trap after a signal with the status 0, so each
# signal has its own trap.)
QV_STDOUT=""
QV_STDERR=""
QV_GRACE=3
stop_on_signals() {
  exec {QV_STDOUT}>&1 {QV_STDERR}>&2
  trap 'stop_asked INT 130' INT
  trap 'stop_asked TERM 143' TERM
  trap 'stop_asked HUP 129' HUP
}
stop_asked() {  # signal, exit status
  if [ -n "$QV_STARTING" ]; then
    [ -n "$QV_STOP_ASKED" ] || QV_STOP_ASKED="$1 $2"
  else
    stopped "$@"
  fi
}
stopped() {  # signal, exit status
  local session=$QV_JOB
  # The first stop handled decides: from here on the script ends as it
  # finishes. (Signals that arrive together are handled in the order of
  # their numbers: SIGHUP, SIGINT, SIGTERM.)
  finishing
  exec >&"$QV_STDOUT" 2>&"$QV_STDERR"
  QV_STOPPED="stopped by SIG$1"
  if [ -n "$QV_DOING" ]; then
    QV_STOPPED+=" during $QV_DOING"
  elif [ -n "$QV_DONE" ]; then
    QV_STOPPED+=" after $QV_DONE"
  fi
  [ -z "$session" ] || session_made "$session"
  if [ -n "$session" ] && [ -n "$QV_PACKAGES" ]; then
    echo "Stopping: waiting for the package manager to finish its current step (cut off, it would leave a package half-installed)." >&2
    signal_session INT "$session"
    wait_for_session "" "$session"
  fi
  signal_session TERM "$session"
  stop_wine
  if ! wait_for_session "$QV_GRACE" "$session"; then
    signal_session KILL "$session"
    stop_wine
    wait_for_session 10 "$session"
  fi
  processes_left "$session"
  # The job, cut off, may have left a line of its output unfinished: what
  # the script says next (its STOPPED line, the verdict) begins a line of
  # its own, at the cost of an empty line where it had ended one.
  [ -z "$session" ] || echo
  if [ -z "$left" ]; then
    echo "STOPPED: $QV_STOPPED; its jobs are ended." >&2
  else
    echo "STOPPED: $QV_STOPPED; left running: $left." >&2
  fi
  exit "$2"
}

# Whether a process is left, and what it is, the kernel says (/proc): the
# stop needs nothing but bash, coreutils and util-linux, which every Debian
# has, also before the installing.
#
# A process's line of /proc/PID/stat, whole, in stat_line: "PID (NAME)
# STATE PARENT GROUP SESSION ...", where NAME may hold anything, a newline
# or ")" among it, so the line is read to its end and the fields after the
# name begin at its last ") ". False when the process is gone (it may end
# between a listing and the reading).
stat_line=""
read_stat() {  # pid
  stat_line=""
  { IFS= read -r -d '' stat_line <"/proc/$1/stat" || [ -n "$stat_line" ]; } 2>/dev/null
}
# The processes of the session that have not ended (a process that ended
# and awaits its parent has), in session_list, an entry each: "PID GROUP
# NAME", a newline in NAME shown as "?". None for no session.
session_list=()
session_processes() {  # session id or nothing
  session_list=()
  [ -n "$1" ] || return 0
  local file pid name fields
  for file in /proc/[0-9]*/stat; do
    pid=${file#/proc/} pid=${pid%/stat}
    read_stat "$pid" || continue
    read -r -a fields <<<"${stat_line##*) }"
    [ "${fields[3]}" = "$1" ] && [[ "${fields[0]}" != [ZX] ]] || continue
    name=${stat_line#*(} name=${name%) *}
    session_list+=("$pid ${fields[2]} ${name//$'\n'/?}")
  done
}
# The job's first process makes the session a moment after it starts; a
# stop that comes before waits for that (or for its end), so that none of
# the job runs outside the session it signals.
session_made() {  # session id
  local fields
  while read_stat "$1"; do
    read -r -a fields <<<"${stat_line##*) }"
    [ "${fields[3]}" != "$1" ] && [[ "${fields[0]}" != [ZX] ]] || return 0
    nap 0.01
  done
}
# Signals every process group of the session; a group that has ended
# already is no failure.
signal_session() {  # signal, session id or nothing
  local entry group
  local -A groups=()
  session_processes "$2"
  for entry in "${session_list[@]}"; do
    read -r _ group _ <<<"$entry"
    groups[$group]=1
  done
  for group in "${!groups[@]}"; do
    kill -"$1" -- "-$group" 2>/dev/null || true
  done
}
# True once no process of the session is left; false when the seconds (none:
# no end) run out first.
wait_for_session() {  # seconds or nothing, session id or nothing
  local until=$((SECONDS + ${1:-0}))
  session_processes "$2"
  while ((${#session_list[@]})); do
    [ -z "$1" ] || ((SECONDS < until)) || return 1
    nap 0.1
    session_processes "$2"
  done
}
# The processes of the session that have not ended, as "PID (NAME), ..." in
# left.
left=""
processes_left() {  # session id or nothing
  local entry pid name
  left=""
  session_processes "$1"
  for entry in "${session_list[@]}"; do
    read -r pid _ name <<<"$entry"
    left+="${left:+, }$pid ($name)"
  done
}

# Ends the wine server of the Windows tree's prefix and every wine process
# that uses it, which no other run uses.
stop_wine() {
  [ -d "$WINE_PREFIX" ] || return 0
  bash "$ROOT/cmake/wine.sh" end "$WINE_PREFIX" || true
}
