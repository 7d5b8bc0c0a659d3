#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# launcher_test.sh ROOT [STARTS]: the installed launcher filling the player's folder, on a copy
# of the installed tree ROOT whose game is replaced by a program that checks the folder it was
# started in and ends (the real game is played in installed_test.cpp). STARTS first starts at
# once (50 by default) must all succeed; a start killed while filling leaves nothing a later
# start keeps; a folder filled by earlier launchers keeps the player's files; a folder whose
# install is gone has its links led to this one; a failed start from the desktop shows its reason in a dialog, which holds up no other start.
set -euo pipefail
root=${1:?usage: launcher_test.sh ROOT [STARTS]}
starts=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

cp -a "$root" "$work/root"
if [[ -x $work/root/bin/nibblot2 ]]; then
  launcher=$work/root/bin/nibblot2 game=$work/root/libexec/nibblot2/nibblotgame
  data=$work/root/share/nibblot2
else
  launcher=$work/root/games/nibblot2 game=$work/root/lib/games/nibblot2/nibblotgame
  data=$work/root/share/games/nibblot2
fi
[[ -x $launcher && -x $game && -d $data ]] || { echo "no installed tree in $root"; exit 1; }
# The stand-in game: every installed file is in the folder with the installed bytes, and it is
# told the installed folders (by their real paths), whose files its saves must never write.
installed_folders="$(cd "$data" && pwd -P):$(cd "$work/root/share/doc/nibblot2" && pwd -P)"
cat >"$game" <<EOF
#!/bin/sh
[ "\${NIBBLOT2_INSTALLED:-}" = "$installed_folders" ] ||
  { echo "started with NIBBLOT2_INSTALLED=\${NIBBLOT2_INSTALLED:-}" >&2; exit 4; }
for f in "$data"/*; do
  cmp -s "\$f" "\${f##*/}" || { echo "started with \${f##*/} missing or different" >&2; exit 3; }
done
EOF
chmod +x "$game"
names() { (cd "$1" && ls -A); }

# Many first starts at once, released together by a lock the test holds.
home=$work/many
mkdir -p "$home" "$work/logs"
exec 8>"$work/barrier"
flock 8
for i in $(seq "$starts"); do
  (exec 8>&-; flock -s "$work/barrier" true && exec env -i PATH=/usr/bin:/bin HOME="$home" "$launcher") \
    >"$work/logs/$i" 2>&1 &
done
flock -u 8
failed=0
for job in $(jobs -p); do wait "$job" || failed=$((failed + 1)); done
((failed == 0)) || fail "$failed of $starts simultaneous first starts failed: $(sort -u "$work"/logs/* | head -5)"
folder=$home/.local/share/nibblot2
if names "$folder" | grep -q part; then fail "simultaneous starts left part files: $(names "$folder")"; fi

# A start killed in the middle of copying the level file: a cp that copies half and hangs.
home=$work/killed
mkdir -p "$home" "$work/slow"
cat >"$work/slow/cp" <<EOF
#!/bin/sh
head -c 1000 "\$2" >"\$3"
touch "$work/slow/started"
exec sleep 60
EOF
chmod +x "$work/slow/cp"
setsid env -i PATH="$work/slow:/usr/bin:/bin" HOME="$home" "$launcher" >/dev/null 2>&1 &
killed=$!
for _ in $(seq 200); do [[ -e $work/slow/started ]] && break; sleep 0.05; done
[[ -e $work/slow/started ]] || fail "the killed start never began its copy"
kill -KILL -- "-$killed" 2>/dev/null || true
wait "$killed" 2>/dev/null || true
folder=$home/.local/share/nibblot2
[[ ! -e $folder/NIBBLOT.VEL ]] || fail "a killed copy left a level file under its real name"
out=$(env -i PATH=/usr/bin:/bin HOME="$home" "$launcher" 2>&1) || fail "the start after a killed one: $out"
cmp -s "$folder/NIBBLOT.VEL" "$data/NIBBLOT.VEL" || fail "the start after a killed one has no whole level file"
if names "$folder" | grep -q part; then fail "the part of the killed copy was kept: $(names "$folder")"; fi

# A folder as earlier launchers filled it: a copy of every file, some changed by the player.
home=$work/earlier
folder=$home/.local/share/nibblot2
mkdir -p "$folder"
cp "$data"/* "$folder"/
printf 'edited' | dd of="$folder/NIBBLOT.VEL" bs=1 seek=100 conv=notrunc status=none
printf 'mine' | dd of="$folder/WORLD1.COL" bs=1 seek=0 conv=notrunc status=none
cp "$folder/NIBBLOT.VEL" "$work/edited.vel"
cp "$folder/WORLD1.COL" "$work/mine.col"
echo notes >"$folder/notes.txt"
ln -sf /nonexistent/picture "$folder/NIBBLOT2.CEL"
cp "$game" "$work/game"
printf '#!/bin/sh\nexit 0\n' >"$game" # the folder holds the player's changes, not the installed bytes
out=$(env -i PATH=/usr/bin:/bin HOME="$home" "$launcher" 2>&1) || fail "a start in an earlier folder: $out"
cp "$work/game" "$game"
cmp -s "$folder/NIBBLOT.VEL" "$work/edited.vel" || fail "the player's level file was replaced"
cmp -s "$folder/WORLD1.COL" "$work/mine.col" || fail "the player's changed WORLD1.COL was replaced"
[[ $(cat "$folder/notes.txt") == notes ]] || fail "the player's own file was changed"
[[ $(readlink "$folder/NIBBLOT2.CEL") == /nonexistent/picture ]] || fail "the player's link was replaced"
[[ $(readlink "$folder/SCREEN.CEL") == "$(readlink -f "$data/SCREEN.CEL")" ]] ||
  fail "an unchanged copy of an installed file did not become a link to it"
[[ -f $folder/dos.fnt && ! -L $folder/dos.fnt ]] || fail "the editor's font is no file of the player's own"

# The install that filled a folder is gone (removed, or traded for the package, whose data set
# lies elsewhere): its links lead nowhere and are led to this install's files, the written files
# become copies again, and the start says so once. The player's own files and links stay.
home=$work/moved
folder=$home/.local/share/nibblot2
cp -a "$work/root" "$work/old"
printf '#!/bin/sh\nexit 0\n' >"${work}/old${game#"$work/root"}"
out=$(env -i PATH=/usr/bin:/bin HOME="$home" "${work}/old${launcher#"$work/root"}" 2>&1) ||
  fail "a start from the earlier install: $out"
gone=${work}/old${data#"$work/root"}
ln -sfn "$gone/dos.fnt" "$folder/dos.fnt" # as if that install had linked its font
rm -rf "$work/old"
rm "$folder/WORLD1.COL"
printf 'mine' >"$folder/WORLD1.COL"
printf 'picture' >"$work/mine.cel"
ln -sfn "$work/mine.cel" "$folder/NIBBLOT2.CEL"
cp "$game" "$work/game"
# Every name of the data set reads, the player's changed ones too.
printf '#!/bin/sh\nfor f in "%s"/*; do [ -r "${f##*/}" ] || { echo "cannot read ${f##*/}" >&2; exit 3; }; done\n' \
  "$data" >"$game"
status=0
env -i PATH=/usr/bin:/bin HOME="$home" "$launcher" >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
((status == 0)) || fail "a start after the earlier install was removed: $(cat "$work/stderr.txt")"
for f in "$data"/*; do
  file=${f##*/}
  case $file in
    WORLD1.COL | NIBBLOT2.CEL | NIBBLOT.VEL) ;;
    dos.fnt) [[ -f $folder/$file && ! -L $folder/$file ]] && cmp -s "$f" "$folder/$file" ||
      fail "the font's dangling link did not become a copy" ;;
    *) [[ $(readlink "$folder/$file") == "$(readlink -f "$f")" ]] ||
      fail "$file still leads to $(readlink "$folder/$file")" ;;
  esac
done
[[ $(readlink -f "$folder/NIBBLOT.DOC") == "$(readlink -f "$work/root/share/doc/nibblot2/NIBBLOT.DOC")" ]] ||
  fail "the guide still leads to $(readlink "$folder/NIBBLOT.DOC")"
[[ $(cat "$folder/WORLD1.COL") == mine ]] || fail "the player's WORLD1.COL was replaced"
[[ $(readlink "$folder/NIBBLOT2.CEL") == "$work/mine.cel" ]] || fail "the player's link was replaced"
[[ $(wc -l <"$work/stderr.txt") == 1 ]] && grep -q "SCREEN.CEL" "$work/stderr.txt" &&
  grep -q "dos.fnt" "$work/stderr.txt" && ! grep -q "WORLD1.COL" "$work/stderr.txt" ||
  fail "the start did not say in a line what it repaired: $(cat "$work/stderr.txt")"
out=$(env -i PATH=/usr/bin:/bin HOME="$home" "$launcher" 2>&1) || fail "the start after the repair: $out"
[[ -z $out ]] || fail "the start after the repair had more to say: $out"
cp "$work/game" "$game"

# A game that runs on holds up no other start: the lock on the folder is let go before it
# starts. The second start must reach its program well before the lock's minute is up.
home=$work/running
marks=$work/running-marks
mkdir -p "$marks"
cp "$game" "$work/game"
printf '#!/bin/sh\ntouch "%s/started.$$"\nwhile [ ! -e "%s/end" ]; do sleep 0.05; done\n' \
  "$marks" "$marks" >"$game"
started() { find "$marks" -name 'started.*' | wc -l; }
env -i PATH=/usr/bin:/bin HOME="$home" "$launcher" >/dev/null 2>&1 &
first=$!
for _ in $(seq 200); do (($(started) >= 1)) && break; sleep 0.05; done
env -i PATH=/usr/bin:/bin HOME="$home" "$launcher" >/dev/null 2>&1 &
second=$!
for _ in $(seq 400); do (($(started) >= 2)) && break; sleep 0.05; done
(($(started) == 2)) || fail "a start waited for the game another start runs"
touch "$marks/end"
wait "$first" "$second" || true
cp "$work/game" "$game"

# A program that cannot be run stops the start with the launcher's own reason.
chmod -x "$game"
status=0
out=$(env -i PATH=/usr/bin:/bin HOME="$work/many" "$launcher" 2>&1) || status=$?
chmod +x "$game"
((status == 1)) && grep -q "^nibblot2: the installed program is missing: " <<<"$out" ||
  fail "a program without its run bit ended the start with $status: $out"

# A part link left by a killed start, leading nowhere, goes with the next start.
folder=$work/many/.local/share/nibblot2
ln -s "$work/nowhere" "$folder/.SCREEN.CEL.part-12345"
out=$(env -i PATH=/usr/bin:/bin HOME="$work/many" "$launcher" 2>&1) || fail "a start beside a part link: $out"
[[ ! -L $folder/.SCREEN.CEL.part-12345 ]] || fail "a part link leading nowhere was kept"

# A start from the desktop that fails: no terminal, a display, a dialog program on PATH.
mkdir -p "$work/desktop"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$work/dialog.txt" >"$work/desktop/zenity"
chmod +x "$work/desktop/zenity"
: >"$work/a-file"
status=0
env -i PATH="$work/desktop:/usr/bin:/bin" DISPLAY=:99 XDG_DATA_HOME="$work/a-file/data" \
  "$launcher" </dev/null >"$work/stderr.txt" 2>&1 || status=$?
((status == 1)) || fail "a failed start ended with status $status, not 1"
message="nibblot2: cannot make the folder $work/a-file/data/nibblot2: Not a directory"
grep -qxF "$message" "$work/stderr.txt" || fail "standard error lacks the reason: $(cat "$work/stderr.txt")"
grep -qx -- --error "$work/dialog.txt" 2>/dev/null && grep -qxF -- "--text=$message" "$work/dialog.txt" ||
  fail "no error dialog with the reason: $(cat "$work/dialog.txt" 2>/dev/null)"

# A start whose copy fails shows its dialog until the player answers; another start meanwhile
# fills the folder and goes on without waiting for that answer.
home=$work/answer
mkdir -p "$home" "$work/stuck"
printf '#!/bin/sh\necho "no room" >&2\nexit 1\n' >"$work/stuck/cp"
printf '#!/bin/sh\ntouch "%s/shown"\nwhile [ ! -e "%s/answered" ]; do sleep 0.05; done\n' \
  "$work/stuck" "$work/stuck" >"$work/stuck/zenity"
chmod +x "$work/stuck/cp" "$work/stuck/zenity"
env -i PATH="$work/stuck:/usr/bin:/bin" DISPLAY=:99 HOME="$home" "$launcher" </dev/null >/dev/null 2>&1 &
stuck=$!
for _ in $(seq 200); do [[ -e $work/stuck/shown ]] && break; sleep 0.05; done
[[ -e $work/stuck/shown ]] || fail "the start whose copy failed showed no dialog"
out=$(env -i PATH=/usr/bin:/bin HOME="$home" timeout 20 "$launcher" 2>&1) ||
  fail "a start beside an open dialog did not go on: $out"
touch "$work/stuck/answered"
wait "$stuck" || true

((failures == 0)) || exit 1
echo "the launcher: $starts simultaneous first starts, a killed start, an earlier folder," \
  "a gone install's links, dialogs"
