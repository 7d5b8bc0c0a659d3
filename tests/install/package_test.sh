#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# package_test.sh SOURCE WORK INSTALL_TESTS JOBS: the Debian package as make package builds it
# (a player's build of its own in WORK) with a builder's flags: they are in the programs, lintian
# finds no tag at all in it, in its debug symbols package nor in a source package around
# dist/copyright, packing it again under another umask and with SOURCE_DATE_EPOCH exported gives
# the same bytes, dated by the changelog, and once unpacked it plays like an installed tree.
set -euo pipefail
source=$1
build=$2
tests=$3
jobs=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

changelog=$source/dist/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
released=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
# A builder's flags as dpkg-buildflags gives them, with one more in each that shows in the programs.
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) -fstack-clash-protection"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,origin"
export CPPFLAGS CXXFLAGS LDFLAGS
unset SOURCE_DATE_EPOCH

# make_package UMASK [SOURCE_DATE_EPOCH]
make_package() {
  if ! (
    umask "$1"
    [[ -z ${2:-} ]] || export SOURCE_DATE_EPOCH=$2
    bash "$source/tools/make-package.sh" "$source" "$build" "$jobs"
  ) >"$work/make.log" 2>&1; then
    cat "$work/make.log"
    echo "make package failed at umask $1"
    exit 1
  fi
}

# dated PACKAGE EPOCH: every file in it is dated EPOCH.
dated() {
  local want odd
  want=$(date -u -d "@$2" '+%F %T')
  odd=$(dpkg-deb --fsys-tarfile "$1" | TZ=UTC tar -tv --full-time | grep -vF " $want ") || true
  [[ -z $odd ]] || { echo "$(basename "$1") has files not dated $want:"; echo "$odd"; exit 1; }
}

make_package 0022
deb=$(echo "$build"/package/nibblot2_*.deb)
[[ -f $deb ]] || { echo "no .deb made"; cat "$work/make.log"; exit 1; }
cp "$deb" "$work/first.deb"

section=$(dpkg-deb -f "$deb" Section)
depends=$(dpkg-deb -f "$deb" Depends)
[[ $section == games ]] || { echo "section is '$section', not games"; exit 1; }
[[ $depends == *libsdl2* && $depends == *libadplug* ]] ||
  { echo "the dependencies miss the shared libraries: $depends"; exit 1; }
ddeb=$(echo "$build"/package/nibblot2-dbgsym_*.ddeb)
[[ -f $ddeb ]] || { echo "no debug symbols package"; exit 1; }
cp "$ddeb" "$work/first.ddeb"
dated "$deb" "$released"
dated "$ddeb" "$released"
# The debug symbols package as dh_strip makes one: md5sums names the files as installed, as dpkg
# and debsums read them; the files are data, their debug sections compressed.
sums=$(dpkg-deb -I "$ddeb" md5sums)
if grep -qv '^[0-9a-f]\{32\}  usr/lib/debug/\.build-id/' <<<"$sums"; then
  echo "the debug symbols package lists files it does not install:"
  echo "$sums"
  exit 1
fi
odd=$(dpkg-deb -c "$ddeb" | awk '$1 ~ /^-/ && $1 != "-rw-r--r--"') || true
[[ -z $odd ]] || { echo "debug files not 0644:"; echo "$odd"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$ddeb" "$work/debug"
# The changelog's version is the package's and the metainfo's last release.
for package in "$deb" "$ddeb"; do
  got=$(dpkg-deb -f "$package" Version)
  [[ $got == "$version" ]] ||
    { echo "$(basename "$package") is version $got, dist/changelog says $version"; exit 1; }
done
metainfo=$(grep -o -m1 '<release version="[^"]*"' "$work/root/usr/share/metainfo/"*.metainfo.xml)
[[ $metainfo == "<release version=\"$version\"" ]] ||
  { echo "the metainfo's last release is ${metainfo#* }, dist/changelog says $version"; exit 1; }
alias=$work/root/usr/share/man/man6/nibblot2-editor.6.gz
[[ -L $alias && $(readlink "$alias") == nibblot2.6.gz ]] ||
  { echo "the editor launcher's page is no link to nibblot2.6.gz"; exit 1; }

# The builder's flags are in what is built.
for program in "$work"/root/usr/lib/games/nibblot2/* "$work"/root/usr/games/nibblot-*; do
  [[ $(readelf -d "$program") == *ORIGIN* ]] || { echo "$program is linked without LDFLAGS"; exit 1; }
done
for debug in "$work"/debug/usr/lib/debug/.build-id/*/*.debug; do
  producers=$(readelf --debug-dump=info --dwarf-depth=1 "$debug" 2>/dev/null | grep DW_AT_producer)
  [[ $producers == *-fstack-clash-protection* ]] ||
    { echo "$(basename "$debug"): the programs are compiled without CXXFLAGS"; exit 1; }
  [[ $(readelf -SW "$debug" 2>/dev/null) =~ \.debug_info\ [^$'\n']*\ [A-Z]*C[A-Z]*\  ]] ||
    { echo "$(basename "$debug") has its debug sections uncompressed"; exit 1; }
done

# Nothing changed: make package under a group-writable umask, with the release date exported,
# gives the same bytes.
make_package 0002 "$released"
cmp "$deb" "$work/first.deb" && cmp "$ddeb" "$work/first.ddeb" ||
  { echo "make package at umask 0002 with SOURCE_DATE_EPOCH differs from umask 0022 without"; exit 1; }

# A source package whose copyright is dist/copyright, around the files it names.
probe=$work/probe/nibblot2-$version
mkdir -p "$probe/debian/source"
if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$probe"
else
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$probe"
fi
cp "$changelog" "$probe/debian/changelog"
cp "$source/dist/copyright" "$probe/debian/copyright"
echo "3.0 (native)" >"$probe/debian/source/format"
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$probe/debian/rules"
chmod 0755 "$probe/debian/rules"
maintainer=$(dpkg-parsechangelog -l "$changelog" -S Maintainer)
cat >"$probe/debian/control" <<EOF
Source: nibblot2
Section: games
Priority: optional
Maintainer: $maintainer
Build-Depends: debhelper-compat (= 13), cmake, pkgconf, libsdl2-dev, libadplug-dev, libx11-dev,
 zlib1g-dev, console-setup-linux, unifont
Standards-Version: 4.6.2
Homepage: https://nibblot2.example/
Rules-Requires-Root: no

Package: nibblot2
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: $(dpkg-deb -f "$deb" Description | head -1)
$(dpkg-deb -f "$deb" Description | tail -n +2)
EOF
(cd "$work/probe" && dpkg-source -b "nibblot2-$version" >/dev/null)
dsc=$(echo "$work"/probe/nibblot2_*.dsc)

# Any tag fails, pedantic and informational ones too; the overridden ones say why in the package.
rc=0
report=$(lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
  --tag-display-limit 0 "$deb" "$ddeb" "$dsc" 2>&1) || rc=$?
grep -v 'root privileges' <<<"$report" || true
((rc == 0)) || { echo "lintian reports tags"; exit 1; }

# An exported SOURCE_DATE_EPOCH dates the package.
make_package 0022 $((released + 86400))
dated "$deb" $((released + 86400))
dated "$ddeb" $((released + 86400))

NIB_INSTALLED_ROOT="$work/root/usr" "$tests" --gtest_filter='Installed.*:Launcher.*:InstalledGame.PlaysIntoLevelOne*'
bash "$(dirname "$0")/launcher_test.sh" "$work/root/usr" 20
