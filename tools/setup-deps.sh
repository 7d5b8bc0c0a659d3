#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages one of the build's uses needs, when some are missing; usage:
#   setup-deps.sh play      building and playing (make play, make edit, make install)
#   setup-deps.sh package   the same and the Debian package tools (make package)
#   setup-deps.sh web       the same as play and emscripten and node (make web, make web-dist)
#   setup-deps.sh windows   the same as play and mingw-w64, Wine and NSIS (make windows)
#   setup-deps.sh test      everything the tests, the sanitizers and the validators need too
# As root it calls apt-get directly, otherwise through sudo when there is one; failing both it
# prints the one command to run and stops.
set -euo pipefail

# The compiler and the libraries of the two programs, and the fonts the data set is made from.
play=(
  g++ make cmake pkg-config gzip
  libsdl2-dev libx11-dev libadplug-dev zlib1g-dev
  console-setup-linux unifont
)
package=(dpkg-dev file)
test=(
  libxtst-dev libxext-dev
  libgtest-dev libbenchmark-dev googletest
  xvfb xdotool
  libgl1-mesa-dri
  desktop-file-utils appstream lintian groff-base
  clang libclang-rt-14-dev clang-format llvm
  chromium
)
# The web page: emscripten builds it, node serves it (and runs its tests, in Chromium);
# dpkg-dev unpacks the source packages of AdPlug and libbinio.
web=(emscripten nodejs dpkg-dev)
# The Windows programs: mingw-w64's compiler with POSIX threads (std::thread), Wine to run them,
# NSIS for their installer; dpkg-dev unpacks the source packages of SDL2, AdPlug and libbinio.
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis dpkg-dev)
case "${1:-test}" in
  play) packages=("${play[@]}") ;;
  package) packages=("${play[@]}" "${package[@]}") ;;
  web) packages=("${play[@]}" "${web[@]}") ;;
  windows) packages=("${play[@]}" "${windows[@]}") ;;
  test) packages=("${play[@]}" "${package[@]}" "${web[@]}" "${windows[@]}" "${test[@]}") ;;
  *)
    echo "usage: setup-deps.sh [play|package|web|windows|test]" >&2
    exit 2
    ;;
esac
# The page's tests install puppeteer-core with npm. A node from elsewhere brings its own npm and
# conflicts with Debian's package, so that one is asked for only when no npm is there.
if [[ ${1:-test} == test ]] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "These Debian packages are missing. Install them, then run make again:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
# One line says what is installed; apt's own output is shown only when it fails.
echo "Installing the missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${run[@]}" apt-get update -qq && \
       "${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing failed; the command was: apt-get install ${missing[*]}" >&2
  exit 1
fi
