# Shared by the build and test scripts: configure and build one tree.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# wine keeps its prefix here; quiet, and never asks for Mono or Gecko.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-quorvelix}"

configure_and_build() {  # dir, extra cmake arguments...
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}

# The scripts' trees build with warnings as errors (a developer's own tree
# need not).
build_linux()   { configure_and_build build -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON; }
build_asan()    { configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_BENCHMARKS=OFF -DQV_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang; }
build_windows() {
  configure_and_build build-windows -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DQV_BENCHMARKS=OFF
}

# The first wine start creates its prefix; do it once, before tests time out on it.
prepare_wine() {
  wineboot -i >/dev/null 2>&1 || wine64 wineboot -i >/dev/null 2>&1 || true
}
