#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Windows programs into BUILD_WINDOWS/bin with mingw-w64, on a native build folder's
# data set and font: fetches the sources of SDL2, AdPlug and libbinio once, builds SDL2 as a
# static library once, then the programs and the level tools.
#   tools/windows/build.sh NATIVE_BUILD BUILD_WINDOWS [JOBS]
set -euo pipefail
native=$(realpath "$1")
win=$(realpath -m "$2")
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
bash "$root/tools/fetch-sources.sh" "$win/third_party" libsdl2 adplug libbinio

# Quiet unless it fails: then its whole output is shown.
quietly() {
  local out
  out=$("$@" 2>&1) || { echo "$out" >&2; return 1; }
}
sdl=$win/sdl2
if [[ ! -f $sdl/lib/libSDL2.a ]]; then
  echo "Building SDL2 for Windows"
  quietly cmake -S "$win/third_party/libsdl2" -B "$win/sdl2-build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  quietly cmake --build "$win/sdl2-build" -j "$jobs"
  quietly cmake --install "$win/sdl2-build"
fi
if [[ ! -f $win/programs/CMakeCache.txt ]]; then
  quietly cmake -S "$root/windows" -B "$win/programs" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSDL2_DIR="$sdl/lib/cmake/SDL2" -DNIB_NATIVE_BUILD="$native" -DNIB_THIRD_PARTY="$win/third_party" \
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$win/bin"
fi
cmake --build "$win/programs" -j "$jobs"
