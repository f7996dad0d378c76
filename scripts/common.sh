# Shared by the build and test scripts: the three trees' builds and tests as
# steps, each a job in a process group of its own, as ninja runs each of its
# commands, so that a stop ends exactly what the script started.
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
# background, in a process group of its own (bash's job control, on only
# while it starts the job, makes the group before the job runs a line), and
# waits for it: the job's status is the command's, whatever it is. Every
# process the command starts stays in that group unless it leaves it, as
# wine's server and services do (stop_wine ends those). So a terminal's
# Ctrl-C, which reaches the terminal's foreground group, does not reach a
# job by itself: the script, which it stops, ends the job's group, never its
# own, which may be its caller's. A job reads no terminal, and gets a
# temporary folder of its own in the run's, which goes with the run.
#
# QV_JOB is the running job's process group (its first process's id), kept
# as the job starts: "starting" and the shell's last background process
# before it ($!) until the shell has said the new one, so that a stop that
# comes in between finds it as the $! that differs.
QV_JOB=""
job() {  # command...
  local status=0 tmp=""
  [ -z "$QV_RUN_TMP" ] || tmp=$(mktemp -d "$QV_RUN_TMP/job.XXXXXXXXXXXX")
  QV_JOB="starting ${!:-}"
  set -m
  (
    [ -z "$tmp" ] || export TMPDIR="$tmp"
    [ -z "$QV_STDOUT" ] || exec {QV_STDOUT}>&- {QV_STDERR}>&-
    "$@"
  ) </dev/null &
  QV_JOB=$!
  set +m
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
# asks its running job's process group to end (SIGTERM), ends the Windows
# tree's wine server and with it every wine process of the tree's prefix,
# kills (SIGKILL) what is still there after QV_GRACE seconds, waits until the
# group is empty (10 s at most, for a process that even a SIGKILL does not
# end at once), says so or names the processes left, and exits with the
# signal's status (128 + its number); QV_STOPPED says what stopped it, for
# the verdict. A program that puts its commands in process groups of their
# own (ninja does) passes the SIGTERM on to them; a wine process in one of
# those is ended with the wine server (again after a SIGKILL, which that
# program cannot pass on). What it says goes to the script's own standard
# output and error, kept at the start (QV_STDOUT, QV_STDERR), also when the
# signal comes while a command's output goes to a file. (Bash runs the EXIT
# trap after a signal with the status 0, so each signal has its own trap.)
QV_STDOUT=""
QV_STDERR=""
QV_GRACE=3
stop_on_signals() {
  exec {QV_STDOUT}>&1 {QV_STDERR}>&2
  trap 'stopped INT 130' INT
  trap 'stopped TERM 143' TERM
  trap 'stopped HUP 129' HUP
}
stopped() {  # signal, exit status
  local group=$QV_JOB left
  # The first stop decides: from here on the script ends as it finishes.
  finishing
  exec >&"$QV_STDOUT" 2>&"$QV_STDERR"
  if [[ "$group" == starting* ]]; then
    if [ "$group" = "starting ${!:-}" ]; then group=""; else group=$!; fi
  fi
  QV_STOPPED="stopped by SIG$1"
  if [ -n "$QV_DOING" ]; then
    QV_STOPPED+=" during $QV_DOING"
  elif [ -n "$QV_DONE" ]; then
    QV_STOPPED+=" after $QV_DONE"
  fi
  signal_group TERM "$group"
  stop_wine
  if ! wait_for_group "$QV_GRACE" "$group"; then
    signal_group KILL "$group"
    stop_wine
    wait_for_group 10 "$group"
  fi
  left=$(processes_left "$group")
  if [ -z "$left" ]; then
    echo "STOPPED: $QV_STOPPED; its jobs are ended." >&2
  else
    echo "STOPPED: $QV_STOPPED; left running: $left." >&2
  fi
  exit "$2"
}

# A group that has ended already is no failure.
signal_group() {  # signal, process group id or nothing
  [ -z "$2" ] || kill -"$1" -- "-$2" 2>/dev/null || true
}
# True once no process of the group is left but those that ended and await
# their parent; false when the seconds run out first.
wait_for_group() {  # seconds, process group id or nothing
  local until=$((SECONDS + $1))
  while [ -n "$(processes_left "$2")" ]; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}
# The processes of the group that have not ended, as "PID (NAME)" each.
processes_left() {  # process group id or nothing
  [ -n "$1" ] || return 0
  ps -e -o pid=,pgid=,stat=,comm= | awk -v group="$1" \
    '$2 == group && $3 !~ /^Z/ { printf "%s%s (%s)", sep, $1, $4; sep = ", " }'
}

# Ends the wine server of the Windows tree's prefix and every wine process
# that uses it, which no other run uses.
stop_wine() {
  [ -d "$WINE_PREFIX" ] || return 0
  bash "$ROOT/cmake/wine.sh" end "$WINE_PREFIX" || true
}
