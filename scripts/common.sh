# Shared by the build and test scripts: the three trees' builds and tests as
# steps that a signal can stop, each step's processes in a process group of
# their own.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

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

# Runs the preset's tests; further arguments go to ctest.
ctest_run() {  # preset, ctest arguments...
  cd "$ROOT" && ctest --preset "$1" -j "$JOBS" "${@:2}"
}
run_tests() { job ctest_run "$@"; }

# Installs what a fresh machine lacks. As root it is a step like the others;
# otherwise it runs in the foreground, in the script's own process group,
# since sudo asks for the password on the terminal, which only the terminal's
# foreground group may read.
install_packages() {
  if [ "$(id -u)" -eq 0 ]; then
    job bash "$ROOT/scripts/install-deps.sh"
  else
    bash "$ROOT/scripts/install-deps.sh"
  fi
}

# Runs one step of a script; a step that fails ends the script with a line
# that names it (and the status it ended with) instead of a later, unrelated
# error of a step that needed its output. QV_STOPPED keeps what stopped it.
QV_STOPPED=""
step() {  # what, command...
  local what="$1" rc=0
  shift
  doing "$what" "$@" || rc=$?
  if [ "$rc" -ne 0 ]; then
    QV_STOPPED="$what failed (exit status $rc)"
    echo "STOPPED: $QV_STOPPED." >&2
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
# Sets QV_SIGNALLED to what stopped the script and where it found it:
# "stopped by SIGINT during X", "... after X" (between two steps) or
# "stopped by SIGINT".
name_stop() {  # signal
  QV_SIGNALLED="stopped by SIG$1"
  if [ -n "$QV_DOING" ]; then
    QV_SIGNALLED+=" during $QV_DOING"
  elif [ -n "$QV_DONE" ]; then
    QV_SIGNALLED+=" after $QV_DONE"
  fi
}

# A job runs a command (a program or a function of these scripts) in the
# background, in a process group of its own (bash's job control, on only
# while it starts the job, makes the group before the job runs a line), and
# waits for it. Every process the command starts stays in that group unless
# it leaves it, as wine's server and services do (stop_wine ends those). So
# a terminal's Ctrl-C, which reaches the terminal's foreground group, does
# not reach a job by itself, and the script that the signal stops ends its
# jobs' groups (stopped_by_signal), never its own group, which may be its
# caller's. A job reads no terminal, and gets a temporary folder of its own
# in the run's (QV_JOB_TMP, until the script is finishing), which goes with
# the run.
job() {  # command...
  local pid status=0 tmp=""
  [ -z "$QV_JOB_TMP" ] || tmp=$(mktemp -d "$QV_JOB_TMP/job.XXXXXXXXXXXX")
  set -m
  (
    [ -z "$tmp" ] || export TMPDIR="$tmp"
    [ -z "$QV_STDOUT" ] || exec {QV_STDOUT}>&- {QV_STDERR}>&-
    "$@"
  ) </dev/null &
  pid=$!
  set +m
  wait_for "$pid" || status=$?
  [ -z "$tmp" ] || rm -rf "$tmp"
  return "$status"
}
# Waits for a job and gives its status. Bash's wait returns at once when a
# signal with a trap comes; while the script finishes (finishing), that trap
# only notes the signal, and the wait goes on. (A signal just after the job
# ended leaves its status already taken: wait then says 127, not the job's.)
wait_for() {  # pid
  local status=0 got noted=-1
  while [ "$noted" != "$QV_LATE_STOPS" ]; do
    noted=$QV_LATE_STOPS got=0
    wait "$1" 2>/dev/null || got=$?
    [ "$got" = 127 ] || status=$got
  done
  return "$status"
}

# The run's own temporary folder (start_run), removed at its end (end_run).
# The job's folder in it has a long name: in /tmp, its path is then longer
# than the 20 to 30 characters at which a few tests' expected one-line
# messages wrap (their texts hold a path in TMPDIR).
QV_RUN_TMP=""
QV_JOB_TMP=""
start_run() {
  QV_RUN_TMP=$(mktemp -d)
  QV_JOB_TMP="$QV_RUN_TMP"
  stop_on_signals
}
# Called from the EXIT trap, once the script is finishing: the folder is
# removed by a job, which a terminal's Ctrl-C to the script's own process
# group does not reach.
end_run() {
  local tmp="$QV_RUN_TMP"
  QV_RUN_TMP=""
  [ -z "$tmp" ] || job rm -rf -- "$tmp"
}

# A script that SIGINT, SIGTERM or SIGHUP stops asks every process group of
# its jobs to end (SIGTERM), ends the Windows tree's wine server and with it
# every wine process of the tree's prefix, kills (SIGKILL) what is still
# there after QV_GRACE seconds, waits until the groups are empty (10 s at
# most, for a process that even a SIGKILL does not end at once), says so or
# names the processes left, and exits with the signal's status (128 + its
# number); QV_SIGNALLED says what stopped it, for the verdict. A program that
# puts its commands in process groups of their own (ninja does) passes the
# SIGTERM on to them; a wine process in one of those is ended with the wine
# server (again after a SIGKILL, which that program cannot pass on). A
# signal that comes while a job starts finds its group made, in the shell's
# list of jobs. What it says goes to the script's own standard output and
# error, kept at the start (QV_STDOUT, QV_STDERR), also when the signal
# comes while a command's output goes to a file. (Bash runs the EXIT trap
# after a signal with the status 0, so each signal has its own trap.)
QV_SIGNALLED=""
QV_STDOUT=""
QV_STDERR=""
QV_GRACE=3
stop_on_signals() {
  exec {QV_STDOUT}>&1 {QV_STDERR}>&2
  trap 'stopped_by_signal INT 130' INT
  trap 'stopped_by_signal TERM 143' TERM
  trap 'stopped_by_signal HUP 129' HUP
}
stopped_by_signal() {  # signal, exit status
  local groups left
  trap '' INT TERM HUP
  exec >&"$QV_STDOUT" 2>&"$QV_STDERR"
  name_stop "$1"
  groups=$(jobs -p)
  signal_groups TERM $groups
  stop_wine
  if ! wait_for_groups "$QV_GRACE" $groups; then
    signal_groups KILL $groups
    stop_wine
    wait_for_groups 10 $groups || true
  fi
  left=$(processes_left $groups)
  if [ -z "$left" ]; then
    wait 2>/dev/null
    echo "STOPPED: $QV_SIGNALLED; its jobs are ended." >&2
  else
    echo "STOPPED: $QV_SIGNALLED; left running: $left." >&2
  fi
  exit "$2"
}

# Once the script finishes (its EXIT trap), a stop no longer cuts it short:
# each signal is noted (QV_LATE_STOPS counts them, for wait_for), the first
# in QV_SIGNALLED when nothing stopped the script before, and its status in
# QV_LATE_STATUS; the script exits with that status at its end. What it is
# doing meanwhile is what it is finishing with. Its own commands then are
# bash's, or jobs: a program it ran itself would be in its process group,
# and a terminal's Ctrl-C would end that program.
QV_LATE_STOPS=0
QV_LATE_STATUS=""
finishing() {  # what the script is doing
  QV_DOING="$1" QV_JOB_TMP=""
  trap 'late_stop INT 130' INT
  trap 'late_stop TERM 143' TERM
  trap 'late_stop HUP 129' HUP
}
late_stop() {  # signal, exit status
  QV_LATE_STOPS=$((QV_LATE_STOPS + 1))
  [ -z "$QV_LATE_STATUS" ] || return 0
  QV_LATE_STATUS=$2
  [ -n "$QV_SIGNALLED" ] || name_stop "$1"
}

# The end of a script without a verdict: a stop that came while it
# finished is said, and the script exits with its status.
late_stop_said() {
  [ -n "$QV_LATE_STATUS" ] || return 0
  echo "STOPPED: $QV_SIGNALLED." >&2
  exit "$QV_LATE_STATUS"
}

signal_groups() {  # signal, process group ids...
  local group
  for group in "${@:2}"; do kill -"$1" -- "-$group" 2>/dev/null; done
  return 0
}
# True once no process of the groups is left but those that ended and await
# their parent; false when the seconds run out first.
wait_for_groups() {  # seconds, process group ids...
  local until=$((SECONDS + $1))
  while [ -n "$(processes_left "${@:2}")" ]; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}
# The processes of the groups that have not ended, as "PID (NAME)" each.
processes_left() {  # process group ids...
  (($#)) || return 0
  ps -e -o pid=,pgid=,stat=,comm= | awk -v groups=" $* " \
    'index(groups, " " $2 " ") && $3 !~ /^Z/ { printf "%s%s (%s)", sep, $1, $4; sep = ", " }'
}

# Ends the wine server of the Windows tree's prefix and every wine process
# that uses it, which no other run uses.
stop_wine() {
  [ -d "$WINE_PREFIX" ] || return 0
  bash "$ROOT/cmake/wine.sh" end "$WINE_PREFIX" || true
}
