#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows zip holds what playing needs: unpacked into a new folder, its game replays the
# first golden run there under Wine to the figures expected.txt holds, and its editor the
# editor's run, and so does its launcher nibblot2.exe; the licences are there.
#   zip_test.sh NATIVE_BUILD BUILD_WINDOWS GOLDEN_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "$1")
windows=$(realpath "$2")
golden=$(realpath "$3")
export WINEPREFIX=$windows/wine WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash "$root/tools/windows/make-zip.sh" "$native" "$windows" >/dev/null
(cd "$scratch" && cmake -E tar xf "$windows/nibblot2-windows.zip")
folder=$scratch/nibblot2
failures=0
for licence in Nibblot2-LICENSE SDL2-LICENSE AdPlug-COPYING libbinio-COPYING; do
  [[ -s $folder/licences/$licence.txt ]] || { echo "no $licence.txt"; failures=$((failures + 1)); }
done
# The zip's launcher plays in the player's folder on the data set beside it.
rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/nibblot2"
for entry in level01.nibrun:nibblotgame editor.nibrun:leveledit level01.nibrun:nibblot2; do
  name=${entry%%:*}
  program=${entry#*:}
  code=0
  (cd "$folder" && /usr/lib/wine/wine64 "./$program.exe" --replay "$golden/$name" --headless \
    >"$scratch/out" 2>"$scratch/err") || code=$?
  last=$(tail -n 1 "$scratch/out" | tr -d '\r')
  row=$(sed -n "s/^$name end //p" "$golden/expected.txt")
  words=($row)
  want="replay:"
  for ((i = 0; i + 1 < ${#words[@]}; i += 2)); do want+=" ${words[i]} ${words[i + 1]},"; done
  if [[ $code != 0 || $last != "${want%,}" ]]; then
    echo "$name in the unpacked zip: exit $code, '$last', expected '${want%,}'"
    head -n 5 "$scratch/err"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || exit 1
echo "the unpacked zip plays the golden runs under Wine"
