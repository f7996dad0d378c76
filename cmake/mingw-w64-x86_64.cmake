# Cross build for Windows x64 with Debian's mingw-w64 (posix threads model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# CTest runs the Windows test programs under wine, without TMPDIR: this wine
# keeps its server's socket under TMPDIR, and one prefix must have one server
# whatever TMPDIR a run has (as every wine command of scripts/common.sh).
# The wine is the scripts' own, the first `wine` on PATH: one wine for both.
find_program(QV_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env -u TMPDIR ${QV_WINE})
