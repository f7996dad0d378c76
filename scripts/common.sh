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

# The first wine start creates its prefix; do it once, before tests time out on it.
# Every Windows test program is a wine process of its own: the wine server is
# kept up between them (it goes by itself a minute after the last one) rather
# than started again, with its services, for each.
prepare_wine() {
  wineserver -p60 >/dev/null 2>&1 || true
  wineboot -i >/dev/null 2>&1 || wine64 wineboot -i >/dev/null 2>&1 || true
}
