#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Copies one of the page's scripts into the built page without its comments and blank space
# (the page is held within a size), by emscripten's own JavaScript optimizer; the licence line
# stays at the top.
#   tools/web/minify-js.sh OPTIMIZER IN OUT
set -euo pipefail
optimizer=$1 in=$2 out=$3
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
{
  head -n 1 "$in"
  node "$optimizer" "$in" minifyWhitespace
} >"$out.new"
mv "$out.new" "$out"
