#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Packs the zip's files (tools/windows/make-zip.sh) into an NSIS installer,
# BUILD_WINDOWS/nibblot2-VERSION-setup.exe: the programs, the launchers, the guide and the
# licences into Program Files\Nibblot 2, the data set into its data folder (dist/windows/
# nibblot2.nsi). Dated by dist/changelog's last entry as tools/make-package.sh dates the
# Debian package, with every file's date fixed to it, so that two runs from two folders give
# the same bytes.
#   tools/windows/make-installer.sh NATIVE_BUILD BUILD_WINDOWS
set -euo pipefail
native=$(realpath "$1")
win=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  trailer=$(sed -n 's/^ -- .*>  //p;T;q' "$root/dist/changelog")
  [[ -n $trailer ]] || { echo "dist/changelog has no trailer line with a date" >&2; exit 1; }
  SOURCE_DATE_EPOCH=$(date -d "$trailer" +%s)
fi
export SOURCE_DATE_EPOCH
version=$(sed -n '1s/^[^(]*(\([^)-]*\).*/\1/p' "$root/dist/changelog")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no version in dist/changelog" >&2; exit 1; }
bash "$root/tools/windows/make-zip.sh" "$native" "$win" >/dev/null
zip=$win/zip/nibblot2
stage=$win/installer/stage
rm -rf "$win/installer"
mkdir -p "$stage/data" "$stage/licences"
for file in "$zip"/*; do
  case ${file##*/} in
    *.exe | *.txt) cp "$file" "$stage"/ ;;
    licences) cp "$file"/* "$stage/licences"/ ;;
    *) cp "$file" "$stage/data"/ ;;
  esac
done
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The explicit lists of what is installed and what the uninstaller removes, in a fixed order.
{
  for folder in . data licences; do
    echo "SetOutPath \"\$INSTDIR$([[ $folder == . ]] || echo "\\$folder")\""
    (cd "$stage/$folder" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort) |
      while read -r name; do echo "File \"$folder/$name\""; done
  done
} | sed 's|"\./|"|' >"$win/installer/install.nsh"
{
  for folder in data licences .; do
    (cd "$stage/$folder" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort) |
      while read -r name; do echo "Delete \"\$INSTDIR\\$folder\\$name\""; done
    [[ $folder == . ]] || echo "RMDir \"\$INSTDIR\\$folder\""
  done
} | sed 's|\\\.\\|\\|' >"$win/installer/uninstall.nsh"
cp "$native/dist/windows-icons/nibblot2.ico" "$win/installer/"
size=$(du -sk --apparent-size "$stage" | cut -f1)

out=$win/nibblot2-$version-setup.exe
rm -f "$out"
(cd "$stage" && makensis -V2 -NOCD -INPUTCHARSET UTF8 "-DVERSION=$version" "-DSIZE_KB=$size" \
  "-DLISTS=$win/installer" "-DOUTFILE=$out" "$root/dist/windows/nibblot2.nsi") >/dev/null
touch -d "@$SOURCE_DATE_EPOCH" "$out"
echo "The Windows installer: $out"
