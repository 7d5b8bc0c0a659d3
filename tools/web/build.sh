#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the web page into BUILD_WEB/page with Debian's emscripten, on a native build folder's
# data set: fetches AdPlug and libbinio once, configures with emcmake once.
#   tools/web/build.sh NATIVE_BUILD BUILD_WEB [JOBS]
set -euo pipefail
native=$(realpath "$1")
web=$(realpath -m "$2")
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/../.." && pwd)
# The node on PATH may not be Debian's; emcc's JavaScript tools need Debian's modules.
export NODE_PATH=/usr/share/nodejs
bash "$root/tools/fetch-sources.sh" "$web/third_party" adplug libbinio
if [[ ! -f "$web/CMakeCache.txt" ]]; then
  out=$(emcmake cmake -S "$root/web" -B "$web" -DNIB_NATIVE_BUILD="$native" \
        -DNIB_THIRD_PARTY="$web/third_party" 2>&1) || { echo "$out" >&2; exit 1; }
fi
cmake --build "$web" -j "$jobs"
bash "$root/tools/web/stamp-worker.sh" "$root/web/page/sw.js" "$web/page"
