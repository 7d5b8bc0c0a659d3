#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Packs the Windows programs with the data set into BUILD_WINDOWS/nibblot2-windows.zip: one
# folder to unpack anywhere the player may write, and start nibblotgame.exe or leveledit.exe in
# (or the launchers, which play in %APPDATA%\nibblot2). The README for Windows players and the
# guide go with them as Windows text, and the licences of the project and of the libraries
# linked into the programs. tools/windows/make-installer.sh packs the same files.
#   tools/windows/make-zip.sh NATIVE_BUILD BUILD_WINDOWS
set -euo pipefail
native=$(realpath "$1")
win=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
stage=$win/zip/nibblot2
rm -rf "$win/zip"
mkdir -p "$stage/licences"
cp "$win"/bin/{nibblotgame,leveledit,nibblot2,nibblot2-editor,nibblot-levels,nibblot-autopilot}.exe \
  "$stage"/
# The data set as the programs read it, without the build's own marks (.made).
find "$native/data" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$stage"/ \;
cp "$root/LICENSE" "$stage/licences/Nibblot2-LICENSE.txt"
# The Windows programs have the libraries linked in, where the Debian package uses them shared.
sed 's/^ and AdPlug as shared libraries, under their own terms\.$/ and AdPlug (with libbinio): linked into the Windows programs, under their own terms, which are in this folder./' \
  "$root/dist/copyright" >"$stage/licences/Nibblot2-copyright.txt"
grep -q 'linked into the Windows programs' "$stage/licences/Nibblot2-copyright.txt" ||
  { echo "dist/copyright no longer says how the libraries are used" >&2; exit 1; }
cp "$win/third_party/libsdl2/LICENSE.txt" "$stage/licences/SDL2-LICENSE.txt"
cp "$win/third_party/adplug/COPYING" "$stage/licences/AdPlug-COPYING.txt"
cp "$win/third_party/libbinio/COPYING" "$stage/licences/libbinio-COPYING.txt"
# Notepad's text: CRLF, and the guide's DOS characters as UTF-8 with the mark that names it.
sed 's/$/\r/' "$root/dist/windows/README.txt" >"$stage/README.txt"
{ printf '\xef\xbb\xbf'; iconv -f CP437 -t UTF-8 "$native/data/NIBBLOT.DOC"; } >"$stage/NIBBLOT.txt"
rm -f "$win/nibblot2-windows.zip"
(cd "$win/zip" && cmake -E tar cf "$win/nibblot2-windows.zip" --format=zip nibblot2)
echo "The Windows programs with the data set: $win/nibblot2-windows.zip"
