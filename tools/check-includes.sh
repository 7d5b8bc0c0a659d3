#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The layer rule as a check: which folder may include which, and who may include the device
# libraries. Prints each include that breaks it as file:line and exits 1; usage: ROOT. With
# --table, prints the table as HACKING.md shows it instead, which the check holds it to.
set -euo pipefail
printTable=0
if [[ ${1:-} == --table ]]; then
  printTable=1
  shift
fi
root=${1:?usage: check-includes.sh [--table] ROOT}
cd "$root"

# A folder may include itself and the folders listed here, nothing else. Project includes are
# named from src/ or tools/ ("screen/video.h", "levels/level_check.h").
declare -A mayInclude=(
  [src/machine]="machine"
  [src/host]="machine host"
  [src/host/headless]="machine host host/headless"
  [src/host/sdl]="machine host host/sdl"
  [src/host/cli]="machine host host/headless host/sdl host/cli"
  [src/host/browser]="machine host host/browser"
  [src/host/browser/pages]="machine screen sound level world game editor host host/browser"
  [src/screen]="machine screen"
  [src/sound]="machine host sound"
  [src/level]="machine level"
  [src/world]="machine screen sound level world"
  [src/game]="machine screen sound level world game"
  [src/editor]="machine screen sound level world editor"
  [tools/vgafont]="machine"
  [tools/windows]=""
  [tools/levels]="machine host/headless screen sound level world levels"
  [tools/dataset]="machine host/headless screen sound level world levels dataset"
  [tools/dataset/icons]="dataset"
  [tools/golden]="machine host host/headless screen sound level world game editor levels golden"
)
# Files that may include more than their folder: the programs' entry points start the command
# line and name the window.
declare -A fileMayInclude=(
  [src/game/main.cpp]="host/sdl host/cli"
  [src/editor/main.cpp]="host/sdl host/cli"
)
# Device and music libraries, by the first part of the header's name, and where they may be used
# (the start of a path, where * stands for any characters). Windows' own headers belong to the
# Windows forms of modules (dos_file_windows.cpp), which CMake builds for Windows alone.
declare -A libraryOnlyIn=(
  [SDL]="src/host/sdl/"
  [X11]="src/host/sdl/"
  [emscripten]="src/host/browser/"
  [adplug]="src/host/hsc_player.cpp"
  [binstr.h]="src/host/hsc_player.cpp"
  [windows.h]="*_windows.cpp"
  [io.h]="*_windows.cpp"
)

# The table as Markdown, the rows sorted: each folder, and each file with more than its folder.
table() {
  echo "| folder or file | may include besides itself |"
  echo "| --- | --- |"
  local folder file list
  while IFS= read -r folder; do
    list=
    for other in ${mayInclude[$folder]}; do
      [[ src/$other == "$folder" || tools/$other == "$folder" ]] || list+=", \`$other\`"
    done
    list=${list#, }
    echo "| \`$folder\` | ${list:-nothing} |"
  done < <(printf '%s\n' "${!mayInclude[@]}" | sort)
  while IFS= read -r file; do
    list=
    for other in ${fileMayInclude[$file]}; do list+=", \`$other\`"; done
    echo "| \`$file\` | what its folder may, and ${list#, } |"
  done < <(printf '%s\n' "${!fileMayInclude[@]}" | sort)
}
if ((printTable)); then
  table
  exit 0
fi

# The project folder an include names: the device backends count as folders of their own.
includedFolder() {
  case "$1" in
    host/*/*) echo "${1%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo . ;;  # beside the including file
  esac
}

quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
angled='^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>'
# A project header named in angle brackets is still a project include: the folders of src/
# and tools/ are on the include path too.
projectFolders=" $(find src tools -mindepth 1 -maxdepth 1 -type d -printf '%f ') "

# The module (a .cpp and its .h) a project include names, for the cycle check below.
moduleOf() {
  local name=$1 from=$2
  for candidate in "src/$name" "tools/$name" "$from/$name"; do
    [[ -f $candidate ]] && { echo "${candidate%.*}"; return 0; }
  done
  return 0  # a header outside the tree, as a test's small tree has
}

failures=0
edges=
fail() {
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  folder=$(dirname "$file")
  if [[ -z ${mayInclude[$folder]+set} ]]; then
    fail "$file" "the folder $folder has no row in the include table of tools/check-includes.sh"
    continue
  fi
  allowed=" $folder ${mayInclude[$folder]} ${fileMayInclude[$file]:-} "
  allowed=${allowed// src\// }
  allowed=${allowed// tools\// }
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    name=
    if [[ $text =~ $quoted ]]; then
      name=${BASH_REMATCH[1]}
    elif [[ $text =~ $angled && $projectFolders == *" ${BASH_REMATCH[1]%%/*} "* &&
      ${BASH_REMATCH[1]} == */* ]]; then
      name=${BASH_REMATCH[1]}
    fi
    if [[ -n $name ]]; then
      module=$(moduleOf "$name" "$folder")
      if [[ -n $module && $module != "${file%.*}" ]]; then
        edges+="${file%.*} $module"$'\n'"$folder ${module%/*}"$'\n'
      fi
      included=$(includedFolder "$name")
      [[ $included == . || $allowed == *" $included "* ]] && continue
      fail "$file:$line" "$text: $folder may not include $included/"
    elif [[ $text =~ $angled ]]; then
      name=${BASH_REMATCH[1]%%/*}
      for library in "${!libraryOnlyIn[@]}"; do
        [[ $name == "$library"* ]] || continue
        # shellcheck disable=SC2053  # the table's entries are patterns
        [[ $file == ${libraryOnlyIn[$library]}* ]] && continue
        fail "$file:$line" "$text: only ${libraryOnlyIn[$library]} may use $library"
      done
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src tools -name '*.cpp' -o -name '*.h' | sort)

# Two modules or folders that include each other, however far round, cannot be understood or
# changed one at a time. tsort names the members of each loop it finds.
while IFS= read -r member; do
  fail "${member#tsort: }" "is in an include cycle"
done < <(grep -v '^$' <<<"$edges" | awk '$1 != $2' | tsort 2>&1 >/dev/null |
  grep -v 'input contains a loop' || true)

# The guide for developers shows the table; a copy kept by hand drifts, so it must be this one.
if [[ -f HACKING.md ]]; then
  shown=$(sed -n '/^| folder or file | may include besides itself |$/,/^$/p' HACKING.md | sed '/^$/d')
  if [[ $shown != "$(table)" ]]; then
    fail HACKING.md "its include table is not this script's (print it with --table):"
    diff <(echo "$shown") <(table) >&2 || true
  fi
fi

if ((failures > 0)); then
  echo "$failures include(s) break the layer rule (see HACKING.md)" >&2
  exit 1
fi
echo "include rules: every include of src/ and tools/ keeps to the layer table"
