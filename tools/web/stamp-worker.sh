#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the page's service worker into PAGE from its template: the names of the page's files,
# which it caches, and a hash of their bytes as its version, so that any change to the page is
# a new worker. The file is rewritten only when it changes.
#   tools/web/stamp-worker.sh TEMPLATE PAGE
set -euo pipefail
template=$(realpath "$1")
page=$2
cd "$page"
files=$(find . -maxdepth 1 -type f ! -name sw.js ! -name '.*' -printf '%f\n' | LC_ALL=C sort)
version=$(for f in $files; do printf '%s\n' "$f"; sha256sum < "$f"; done | sha256sum | cut -c1-16)
list=$(echo $files)
out=$(sed -e "s/@VERSION@/$version/" -e "s/@FILES@/$list/" "$template")
if [[ ! -f sw.js ]] || [[ "$(cat sw.js)" != "$out" ]]; then
  printf '%s\n' "$out" > sw.js.new
  mv sw.js.new sw.js
fi
