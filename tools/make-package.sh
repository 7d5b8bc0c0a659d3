#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package as a player's build: only what is installed, optimised, hardened,
# stripped with the debug info in a package of its own, laid out as Debian keeps a game, and
# dated by the last commit so that two runs give the same bytes. Usage: SOURCE BUILD [JOBS].
set -euo pipefail
source=${1:?usage: make-package.sh SOURCE BUILD [JOBS]}
build=${2:?usage: make-package.sh SOURCE BUILD [JOBS]}
jobs=${3:-$(nproc)}

# A tree without git history (a tarball) takes the changelog's date.
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null) ||
  SOURCE_DATE_EPOCH=$(stat -c %Y "$source/dist/changelog")
export SOURCE_DATE_EPOCH

# Quiet unless it fails: then its whole output is shown. The test frameworks are hidden from
# CMake, so that a player's build that came to need them fails here, not on a player's machine.
out=$(cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIB_TESTS=OFF \
  -DNIB_WERROR=OFF -DNIB_SANITIZE= -DNIB_HARDENED=ON -DNIB_DEBIAN_LAYOUT=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_INSTALL_PREFIX=/usr 2>&1) || { echo "$out" >&2; exit 1; }
cmake --build "$build" -j "$jobs"
# CPack gives the members of the .deb the modes its umask leaves them.
out=$(cd "$build" && umask 0022 && cpack --config CPackConfig.cmake 2>&1) || { echo "$out" >&2; exit 1; }
ls "$build"/package/*.*deb
