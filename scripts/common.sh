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
# scripts' own prefix is a cache: it may be deleted at any time, and the next
# run makes it again (about 10 s); the supervisor makes afresh one of its own
# that does not work, never a prefix of the user's (scripts/wine_supervisor.py).
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export QV_OWN_PREFIX="$HOME/.wine-quorvelix"
export WINEPREFIX="${WINEPREFIX:-$QV_OWN_PREFIX}"
# A trailing slash names the same prefix, and its lock is the one without.
while [[ "$WINEPREFIX" == ?*/ ]]; do WINEPREFIX=${WINEPREFIX%/}; done

# This wine (Debian's) keeps its server's socket in a folder under TMPDIR
# (/tmp when it is unset) whose name it keeps in the prefix: wine processes
# of one prefix that see different TMPDIRs start a server each, which the
# lock cannot keep apart and a making's `wineserver -k` does not reach. So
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
# a job (a session of its own) does not have; so it does on a machine
# without a python3 that runs the jobs' supervisor (this step installs
# Debian's).
install_packages() {
  if [ "$(id -u)" -eq 0 ] && python_version >/dev/null; then
    run_job bash "$ROOT/scripts/install-deps.sh"
  else
    bash "$ROOT/scripts/install-deps.sh"
  fi
}

# The jobs' supervisor needs Python 3.8 or later as python3, the first on
# PATH: without one, a command stops at once, saying so, instead of at a
# later step in Python's own words. python_version fails on an older one
# (and on a Python 2, which knows no -I).
python_version() {
  python3 -I -c 'import sys; print("%d.%d.%d" % sys.version_info[:3]); sys.exit(sys.version_info < (3, 8))' 2>/dev/null
}
need_python() {
  local found
  found=$(python_version) && return 0
  if ! command -v python3 >/dev/null; then
    QV_STOPPED="there is no python3 on PATH"
  elif [ -n "$found" ]; then
    QV_STOPPED="python3 on PATH ($(command -v python3)) is Python $found"
  else
    QV_STOPPED="python3 on PATH ($(command -v python3)) does not run"
  fi
  QV_STOPPED+=", and the scripts' supervisor (scripts/wine_supervisor.py) needs Python 3.8 or later as python3"
  echo "STOPPED: $QV_STOPPED. Install it (apt-get install python3), or put a newer one first on PATH." >&2
  exit 1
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

# The wine prefix's lock and the jobs are the supervisor's
# (scripts/wine_supervisor.py): a job runs in a session of its own, with a
# holder (the supervisor) in a session of its own as well, that waits for
# the job's last process. So neither the terminal's Ctrl-C nor a kill of the
# script's process group reaches a job by itself, and no job outlives the
# script unseen: a script stopped by a signal ends its jobs
# (stopped_by_signal) and says so. The supervisor knows the job's processes
# by a token in their environment (QV_JOBS), which every process the job
# starts inherits, also one in a session of its own. A job that uses wine
# (--wine) holds the prefix's lock shared until the last process of the job
# has ended: the job may outlive a script killed outright (SIGKILL), and the
# prefix is not made afresh under its wine processes. The job's command is a
# program or a function of this file. Python runs isolated (-I): no
# variable or folder of the user's changes what it imports. The supervisor
# closes every descriptor it inherited but its standard streams first, so no
# job keeps one of the script's (its kept streams, the pipes of the prefix's
# supervisor).
QV_SUPERVISOR="$ROOT/scripts/wine_supervisor.py"
run_job() {  # [--wine], command...
  local status=0 tmp=""
  need_python
  [ -z "$QV_RUN_TMP" ] || tmp=$(mktemp -d "$QV_RUN_TMP/job.XXXXXXXXXXXX")
  (
    [ -z "$tmp" ] || export TMPDIR="$tmp"
    exec setsid python3 -I "$QV_SUPERVISOR" job "$@"
  ) &
  wait "$!" || status=$?
  [ -z "$tmp" ] || rm -rf "$tmp"
  return "$status"
}

# The run's own temporary folder (start_run), removed at its end (end_run):
# each job gets a folder of its own in it as its TMPDIR, removed when the job
# ends, so that what a stopped test leaves there goes with the run. Without
# one (a script that did not start a run) jobs keep the TMPDIR they have.
# The job's folder has a long name: in /tmp, its path is then longer than
# the 20 to 30 characters at which a few tests' expected one-line messages
# wrap (their texts hold a path in TMPDIR). The run's hold on the prefix
# ends with it, before the script does.
QV_RUN_TMP=""
start_run() {
  QV_RUN_TMP=$(mktemp -d)
  stop_on_signals
}
end_run() {
  release_wine
  [ -z "$QV_RUN_TMP" ] || rm -rf "$QV_RUN_TMP"
}

# A script that SIGINT, SIGTERM or SIGHUP stops ends its jobs and the
# supervisor of its prefix (a making it stops is made again by the next
# run), waits for them, says so, and exits with the signal's status (128 +
# its number); QV_SIGNALLED says what stopped it, for the verdict. (Bash
# runs the EXIT trap after a signal with the status 0, so each signal has
# its own trap.) The shell's own list of its background processes names them
# all, also one started an instant before the signal. What it says goes to
# the script's own standard output and error, kept at the start (QV_STDOUT,
# QV_STDERR), also when the signal comes while a command's output goes to a
# file; no job gets these copies (the supervisor closes them). A signal that
# comes while a job starts is not lost: before its supervisor has set its
# handlers, SIGTERM ends it and the job does not start; after, the
# supervisor ends the job at its first wait.
QV_SIGNALLED=""
QV_STDOUT=""
QV_STDERR=""
stop_on_signals() {
  exec {QV_STDOUT}>&1 {QV_STDERR}>&2
  trap 'stopped_by_signal INT 130' INT
  trap 'stopped_by_signal TERM 143' TERM
  trap 'stopped_by_signal HUP 129' HUP
}
stopped_by_signal() {  # signal, exit status
  local pids
  trap '' INT TERM HUP
  exec >&"$QV_STDOUT" 2>&"$QV_STDERR"
  QV_SIGNALLED="stopped by SIG$1${QV_DOING:+ during $QV_DOING}"
  echo "STOPPED: $QV_SIGNALLED; its jobs are ended." >&2
  pids=$(jobs -p)
  if [ -n "$pids" ]; then
    kill -TERM $pids 2>/dev/null || true
    wait $pids 2>/dev/null || true
  fi
  QV_HOLDER=""
  exit "$2"
}

# Every wine process of a prefix talks to one wine server, which the first
# of them starts with its services and which goes a few seconds after the
# last one ends; started afresh in the middle of parallel wine starts it
# holds them up for seconds. The Windows build lists each test program's
# cases under wine, and each case is a wine process of its own. So, before
# anything else runs under wine, the supervisor checks the prefix (and makes
# it, or makes it afresh when it is the scripts' own) once, with the
# prefix's lock, and then holds the lock shared for the script, with one
# idle wine process that keeps the server up, until the script ends: its
# input is a pipe from this shell, which closes when the shell exits, killed
# or not. It says what it is doing, a line each, then "ready" or why it
# stopped; what it has to say to the user it says itself. QV_NO_IDLE set: no
# idle wine process. The supervisor's pipes are the shell's own copies of
# the coprocess's: bash closes (and forgets) its own when the coprocess has
# ended, which may come before its last line is read.
QV_HOLDER=""  # the supervisor's process id, once started
QV_SV_IN=""
QV_SV_OUT=""
prepare_wine() {
  local line from to
  QV_DOING="the check of the wine prefix"
  [ -z "$QV_HOLDER" ] || return 0
  need_python
  coproc QV_SV {
    exec setsid python3 -I "$QV_SUPERVISOR" prepare ${QV_NO_IDLE:+--no-idle}
  }
  QV_HOLDER=$QV_SV_PID from=${QV_SV[0]} to=${QV_SV[1]}
  exec {QV_SV_OUT}<&"$from" {QV_SV_IN}>&"$to" {from}<&- {to}>&-
  while IFS= read -r line <&"$QV_SV_OUT"; do
    case "$line" in
      ready) return 0 ;;
      "doing "*) QV_DOING=${line#doing } ;;
      "stopped "*) QV_STOPPED=${line#stopped } ;;
    esac
  done
  [ -n "$QV_STOPPED" ] || QV_STOPPED="the check of the wine prefix failed"
  release_wine
  exit 1
}

# Ends the run's hold on the prefix: the supervisor sees its pipe end, ends
# the idle wine process and lets the lock go; waited for, so that the lock
# is free when the script has ended.
release_wine() {
  [ -n "$QV_HOLDER" ] || return 0
  exec {QV_SV_IN}>&- {QV_SV_OUT}<&-
  QV_SV_IN="" QV_SV_OUT=""
  wait "$QV_HOLDER" 2>/dev/null || true
  QV_HOLDER=""
}
