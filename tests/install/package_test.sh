#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# package_test.sh BUILD INSTALL_TESTS: the Debian package is built by CPack, lintian finds no
# error in it, and once unpacked it plays like an installed tree.
set -euo pipefail
build=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(echo "$work"/out/*.deb)
[[ -f $deb ]] || { echo "no .deb made"; cat "$work/cpack.log"; exit 1; }

section=$(dpkg-deb -f "$deb" Section)
depends=$(dpkg-deb -f "$deb" Depends)
[[ $section == games ]] || { echo "section is '$section', not games"; exit 1; }
[[ $depends == *libsdl2* && $depends == *libadplug* ]] ||
  { echo "the dependencies miss the shared libraries: $depends"; exit 1; }

# Errors fail the test; warnings and notes are shown.
rc=0
report=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1) || rc=$?
grep -v 'root privileges' <<<"$report" || true
((rc == 0)) || { echo "lintian reports errors"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
NIB_INSTALLED_ROOT="$work/root/usr" "$tests" --gtest_filter='InstalledGame.PlaysIntoLevelOne*'
