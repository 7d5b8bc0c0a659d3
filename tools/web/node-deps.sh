#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the page tests' npm packages (puppeteer-core, from the lockfile) into DIR/node_modules,
# once per lockfile. puppeteer-core drives the system's Chromium and fetches no browser.
#   tools/web/node-deps.sh DIR
set -euo pipefail
dir=$(realpath -m "$1")
src=$(cd "$(dirname "$0")/../../tests/web" && pwd)
mkdir -p "$dir"
if [[ -d "$dir/node_modules" ]] && cmp -s "$src/package-lock.json" "$dir/package-lock.json"; then
  exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$dir/"
log="$dir/npm.log"
if ! (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts) >"$log" 2>&1; then
  cat "$log" >&2
  echo "npm ci failed in $dir" >&2
  exit 1
fi
