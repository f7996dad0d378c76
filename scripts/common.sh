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

# A job runs a command (a program or a function of these scripts) in the
# background, in a process group of its own (bash's job control, on only
# while it starts the job, makes the group before the job runs a line), and
# waits for it. Every process the command starts stays in that group unless
# it leaves it, as wine's server and services do (stop_wine ends those). So
# a terminal's Ctrl-C, which reaches the terminal's foreground group, does
# not reach a job by itself, and the script that the signal stops ends its
# jobs' groups (stopped_by_signal), never its own group, which may be its
# caller's. A job reads no terminal, and gets a temporary folder of its own
# in the run's, which goes with the run.
job() {  # command...
  local pid status=0 tmp=""
  [ -z "$QV_RUN_TMP" ] || tmp=$(mktemp -d "$QV_RUN_TMP/job.XXXXXXXXXXXX")
  set -m
  (
    [ -z "$tmp" ] || export TMPDIR="$tmp"
    [ -z "$QV_STDOUT" ] || exec {QV_STDOUT}>&- {QV_STDERR}>&-
    "$@"
  ) </dev/null &
  pid=$!
  set +m
  wait "$pid" || status=$?
  [ -z "$tmp" ] || rm -rf "$tmp"
  return "$status"
}

# The run's own temporary folder (start_run), removed at its end (end_run).
# The job's folder in it has a long name: in /tmp, its path is then longer
# than the 20 to 30 characters at which a few tests' expected one-line
# messages wrap (their texts hold a path in TMPDIR).
QV_RUN_TMP=""
start_run() {
  QV_RUN_TMP=$(mktemp -d)
  stop_on_signals
}
end_run() {
  [ -z "$QV_RUN_TMP" ] || rm -rf "$QV_RUN_TMP"
}

# A script that SIGINT, SIGTERM or SIGHUP stops asks every process group of
# its jobs to end (SIGTERM), ends the Windows tree's wine server and with it
# every wine process of the tree's prefix, kills (SIGKILL) what is still
# there after QV_GRACE seconds, waits until the groups are empty, says so
# and exits with the signal's status (128 + its number); QV_SIGNALLED says
# what stopped it, for the verdict. A program that puts its commands in
# process groups of their own (ninja does) passes the SIGTERM on to them; a
# wine process in one of those is ended with the wine server (again after a
# SIGKILL, which that program cannot pass on). A signal that comes while a
# job starts finds its group made, in the shell's list of jobs. What it says
# goes to the script's own standard output and error, kept at the start
# (QV_STDOUT, QV_STDERR), also when the signal comes while a command's
# output goes to a file. (Bash runs the EXIT trap after a signal with the
# status 0, so each signal has its own trap.)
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
  local groups
  trap '' INT TERM HUP
  exec >&"$QV_STDOUT" 2>&"$QV_STDERR"
  QV_SIGNALLED="stopped by SIG$1${QV_DOING:+ during $QV_DOING}"
  groups=$(jobs -p)
  signal_groups TERM $groups
  stop_wine
  if ! wait_for_groups "$QV_GRACE" $groups; then
    signal_groups KILL $groups
    stop_wine
  fi
  wait_for_groups 10 $groups
  wait 2>/dev/null
  echo "STOPPED: $QV_SIGNALLED; its jobs are ended." >&2
  exit "$2"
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
  while groups_alive "${@:2}"; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}
groups_alive() {  # process group ids...
  (($#)) || return 1
  ps -e -o pgid=,stat= | awk -v groups=" $* " \
    'index(groups, " " $1 " ") && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

# Ends the wine server of the Windows tree's prefix and every wine process
# that uses it, which no other run uses.
stop_wine() {
  [ -d "$WINE_PREFIX" ] || return 0
  bash "$ROOT/cmake/wine.sh" end "$WINE_PREFIX" || true
}
