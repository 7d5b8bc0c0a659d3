#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Fetches Debian source packages into a build folder, once, for the browser and Windows builds
# to compile with their own compilers. The system's apt sources are read, never changed: their
# package lines become source lines in an apt configuration of the folder's own.
#   tools/fetch-sources.sh DIR PACKAGE...   leaves each unpacked as DIR/PACKAGE
set -euo pipefail

dir=$(realpath -m "$1")
shift
# A package's folder appears only whole (moved into place last), so one there is fetched.
wanted=()
for pkg in "$@"; do
  [[ -d "$dir/$pkg" ]] || wanted+=("$pkg")
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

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
for pkg in "${wanted[@]}"; do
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
