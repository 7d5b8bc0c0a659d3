#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows programs import Windows' own DLLs alone, so that they run with no DLL beside them:
# a run-time, SDL or a library linked as a DLL would be missing on a player's machine.
#   imports.sh BUILD_WINDOWS
set -euo pipefail
bin=$(realpath "$1")/bin
# The system's own, on every Windows since 7 (and in Wine).
system=(advapi32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 setupapi shell32 user32 version winmm)
system=" ${system[*]/%/.dll} "
failures=0
programs=0
for exe in "$bin"/*.exe; do
  [[ -f $exe ]] || continue
  programs=$((programs + 1))
  while read -r dll; do
    [[ $system == *" ${dll,,} "* ]] && continue
    echo "$(basename "$exe") imports $dll, which is no DLL of Windows' own"
    failures=$((failures + 1))
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
done
if ((programs == 0 || failures > 0)); then
  echo "$failures import(s) of $programs programs in $bin need a DLL beside them"
  exit 1
fi
echo "the $programs Windows programs import only Windows' own DLLs"
