# Shared by the build and test scripts: configure and build one tree.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# wine keeps its prefix here; quiet, and never asks for Mono or Gecko.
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

# Runs the preset's tests (every test, or the unit tests under the sanitizers).
run_tests() {  # preset
  (cd "$ROOT" && ctest --preset "$1" -j "$JOBS")
}

# Every wine process of a prefix talks to one wine server, which the first of
# them starts with its services and which goes a few seconds after the last
# one ends; started afresh in the middle of parallel wine starts it holds them
# up for seconds. The Windows build lists each test program's cases under
# wine, and each case is a wine process of its own. So, before anything else
# runs under wine: the prefix is made, or brought up to date, once (the first
# wine start would do it, while others wait and time out), and one idle wine
# process (cmd waiting on a pipe from this shell) keeps the server up until
# the script ends. The pipe closes when the shell exits, killed or not, and
# with it the idle process; the server then goes by itself.
prepare_wine() {
  wineboot -i >/dev/null 2>&1 || wine64 wineboot -i >/dev/null 2>&1 || true
  if [ -z "${QV_WINE_HOLD_PID:-}" ]; then
    coproc QV_WINE_HOLD { exec wine cmd /c pause >/dev/null 2>&1; }
  fi
}
