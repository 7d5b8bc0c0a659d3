#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows installer under Wine: it installs silently into Program Files with its Start-menu
# entries and its Add/Remove Programs entry; the installed launcher replays the first golden
# run in the player's %APPDATA%\nibblot2 to the figures expected.txt holds, with only the files
# the programs write copied there and the rest read from the install; the player's edit of the
# level file outlives the next start; the uninstaller leaves none of the installed files and
# keeps the player's folder. A second build of the installer from another folder is the same
# to the byte, and the programs carry no link time.
#   installer_test.sh NATIVE_BUILD BUILD_WINDOWS GOLDEN_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "$1")
windows=$(realpath "$2")
golden=$(realpath "$3")
export WINEPREFIX=$windows/wine WINEDEBUG=-all
wine=/usr/lib/wine/wine64
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fault() {
  echo "$*"
  failures=$((failures + 1))
}
# Waits up to `seconds` for the command to succeed.
within() {
  local seconds=$1
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
gone() { [[ ! -e $1 ]]; }

bash "$root/tools/windows/make-installer.sh" "$native" "$windows" >/dev/null
setup=$(ls "$windows"/nibblot2-*-setup.exe)
version=$(sed -n '1s/^[^(]*(\([^)-]*\).*/\1/p' "$root/dist/changelog")
[[ $setup == */nibblot2-$version-setup.exe ]] || fault "the installer is $setup, not of version $version"
# The same bytes from a second folder that holds copies of the programs, dated by the copy.
mkdir "$scratch/second"
cp -r "$windows/bin" "$scratch/second/bin"
ln -s "$windows/third_party" "$scratch/second/third_party"
bash "$root/tools/windows/make-installer.sh" "$native" "$scratch/second" >/dev/null
cmp -s "$setup" "$scratch/second/${setup##*/}" ||
  fault "two builds of the installer from two folders differ"

# Nor do the programs carry the time they were linked, which a build in another folder would
# change.
for exe in "$windows"/bin/*.exe; do
  stamp=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
  [[ $stamp == *" 1970" ]] || fault "${exe##*/} carries the time it was linked: $stamp"
done

programs="$WINEPREFIX/drive_c/Program Files/Nibblot 2"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Nibblot 2"
player="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/nibblot2"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Nibblot2'
rm -rf "$programs" "$menu" "$player"
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true

"$wine" "$setup" /S || fault "the silent install failed: exit $?"
installed=$(cd "$programs" 2>/dev/null && find . -type f | LC_ALL=C sort)
for file in nibblot2.exe nibblot2-editor.exe nibblotgame.exe leveledit.exe uninstall.exe \
  NIBBLOT.txt README.txt data/NIBBLOT.VEL data/SCREEN.CEL licences/Nibblot2-LICENSE.txt; do
  [[ -f $programs/$file ]] || fault "not installed: $file"
done
for entry in "Nibblot 2" "Nibblot 2 Level Editor"; do
  [[ -f $menu/$entry.lnk ]] || fault "no Start-menu entry $entry"
done
"$wine" reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  fault "no Add/Remove Programs entry of version $version"

# The installed game through its launcher, started from elsewhere.
row=$(sed -n "s/^level01.nibrun end //p" "$golden/expected.txt")
words=($row)
want="replay:"
for ((i = 0; i + 1 < ${#words[@]}; i += 2)); do want+=" ${words[i]} ${words[i + 1]},"; done
code=0
(cd "$scratch" && "$wine" "$programs/nibblot2.exe" --replay "$golden/level01.nibrun" --headless \
  >"$scratch/out" 2>"$scratch/err") || code=$?
last=$(tail -n 1 "$scratch/out" | tr -d '\r')
if [[ $code != 0 || $last != "${want%,}" ]]; then
  fault "level01.nibrun through the installed launcher: exit $code, '$last', expected '${want%,}'"
  head -n 5 "$scratch/err"
fi
held=$(cd "$player" 2>/dev/null && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
[[ $held == "NIBBLOT.VEL dos.fnt " ]] || fault "the player's folder holds '$held', not the written files alone"

# The player's level file is the player's: the next start keeps it.
printf 'the player edited this' | dd of="$player/NIBBLOT.VEL" bs=1 seek=100 conv=notrunc status=none
edited=$(sha256sum <"$player/NIBBLOT.VEL")
"$wine" "$programs/nibblot2.exe" --help >/dev/null 2>&1 || fault "the launcher's --help failed: exit $?"
[[ $(sha256sum <"$player/NIBBLOT.VEL") == "$edited" ]] || fault "the next start replaced the player's NIBBLOT.VEL"

# The uninstaller runs from a copy of itself and is done when the folder is gone.
"$wine" "$programs/uninstall.exe" /S || fault "the silent uninstall failed: exit $?"
within 60 gone "$programs" || fault "left after the uninstall: $(cd "$programs" && find . -type f | tr '\n' ' ')"
within 10 gone "$menu" || fault "the Start-menu entries are left after the uninstall"
"$wine" reg query "$key" >/dev/null 2>&1 && fault "the Add/Remove Programs entry is left after the uninstall"
[[ -f $player/NIBBLOT.VEL && $(sha256sum <"$player/NIBBLOT.VEL") == "$edited" && -f $player/dos.fnt ]] ||
  fault "the uninstall did not keep the player's folder"
[[ -n $installed ]] || fault "nothing was installed"
((failures == 0)) || exit 1
echo "the installer installs, plays through its launcher and uninstalls under Wine"
