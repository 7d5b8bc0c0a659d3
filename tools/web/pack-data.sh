#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs emscripten's file packager with the given arguments, without its reminder to link the
# programs with FORCE_FILESYSTEM, which web/CMakeLists.txt always does.
#   tools/web/pack-data.sh FILE_PACKAGER ARGS...
set -euo pipefail
"$@" 2> >(grep -v 'Remember to build the main file' >&2 || true)
