#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package as a player's build: only what is installed, optimised, hardened,
# stripped with the debug info in a package of its own, laid out as Debian keeps a game, and
# dated by the changelog's last entry (or an exported SOURCE_DATE_EPOCH) so that two runs give the
# same bytes. CXXFLAGS, CPPFLAGS and LDFLAGS from the environment (as dpkg-buildflags sets them)
# come on top of the project's own hardening flags. Usage: SOURCE BUILD [JOBS].
set -euo pipefail
source=${1:?usage: make-package.sh SOURCE BUILD [JOBS]}
build=${2:?usage: make-package.sh SOURCE BUILD [JOBS]}
jobs=${3:-$(nproc)}

# The date of the release the package is, the same from a clone, a tarball or a checkout.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  if command -v dpkg-parsechangelog >/dev/null; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source/dist/changelog" -S Timestamp)
  else
    trailer=$(sed -n 's/^ -- .*>  //p;T;q' "$source/dist/changelog")
    [[ -n $trailer ]] || { echo "dist/changelog has no trailer line with a date" >&2; exit 1; }
    SOURCE_DATE_EPOCH=$(date -d "$trailer" +%s)
  fi
fi
export SOURCE_DATE_EPOCH

# Quiet unless it fails: then its whole output is shown. The test frameworks are hidden from
# CMake, so that a player's build that came to need them fails here, not on a player's machine.
out=$(cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIB_TESTS=OFF \
  -DNIB_WERROR=OFF -DNIB_SANITIZE= -DNIB_HARDENED=ON -DNIB_DEBIAN_LAYOUT=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_CXX_FLAGS=${CPPFLAGS:-} ${CXXFLAGS:-}" \
  "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS:-}" 2>&1) || { echo "$out" >&2; exit 1; }
cmake --build "$build" -j "$jobs"
# CPack gives the members of the .deb the modes its umask leaves them.
out=$(cd "$build" && umask 0022 && cpack --config CPackConfig.cmake 2>&1) || { echo "$out" >&2; exit 1; }
ls "$build"/package/*.*deb
