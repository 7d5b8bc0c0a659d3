#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Fetches the Debian source packages of AdPlug and libbinio into a build folder, once, for the
# browser build to compile with em++. The system's apt sources are read, never changed: their
# package lines become source lines in an apt configuration of the folder's own.
#   tools/fetch-sources.sh DIR      leaves DIR/adplug and DIR/libbinio
set -euo pipefail

dir=$(realpath -m "$1")
[[ -f "$dir/adplug/src/hsc.cpp" && -f "$dir/libbinio/src/binio.h.in" ]] && exit 0

apt_dir="$dir/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
shopt -s nullglob
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$f" ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list"
      -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
      -o "Dir::State::Lists=$apt_dir/lists"
      -o "Dir::Cache=$apt_dir/cache"
      -o "APT::Sandbox::User=root")
log="$apt_dir/log"
if ! apt-get "${opts[@]}" update >"$log" 2>&1; then
  cat "$log" >&2
  echo "Fetching the source package lists failed" >&2
  exit 1
fi
work="$dir/fetch"
rm -rf "$work"
mkdir -p "$work"
for pkg in adplug libbinio; do
  if ! (cd "$work" && apt-get "${opts[@]}" source "$pkg") >>"$log" 2>&1; then
    cat "$log" >&2
    echo "apt-get source $pkg failed" >&2
    exit 1
  fi
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n 1)
  rm -rf "${dir:?}/$pkg"
  mv "$src" "$dir/$pkg"
done
rm -rf "$work"
