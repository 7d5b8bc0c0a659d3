#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The golden runs replayed headless by the Windows programs under Wine give what the native
# programs give: the same output, exit code and saved files, and the figures expected.txt holds.
#   golden_replay.sh NATIVE_BUILD WINDOWS_BUILD GOLDEN_DIR
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
golden=$(realpath "$3")
wine=/usr/lib/wine/wine64
# A prefix of the build's own, and Wine's messages kept off the programs' output.
export WINEPREFIX=$windows/wine WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The first start in a new prefix sets it up and says so on standard error: done here, apart.
"$wine" wineboot --init >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w

fresh() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$native"/data/* "$1"/
}

# The line `--headless` ends with, from a row of expected.txt ("ticks N clock T ...").
replayLine() {
  local line="replay:" name value
  set -- $1
  while (($# >= 2)); do
    line+=" $1 $2,"
    shift 2
  done
  echo "${line%,}"
}

# The first lines of what a command prints, whatever its exit status.
firstLines() {
  { "$@" || true; } | head -n 6
}

failures=0
runs=0
# The runs that start where the program starts (the others begin at a later level, which only
# the tests' own start reaches).
for entry in level01.nibrun:nibblotgame window.nibrun:nibblotgame editor.nibrun:leveledit; do
  name=${entry%%:*}
  program=${entry#*:}
  run=$golden/$name
  fresh "$scratch/native"
  fresh "$scratch/windows"
  nativeCode=0
  (cd "$scratch/native" && "$native/$program" --replay "$run" --headless >../native.out 2>../native.err) ||
    nativeCode=$?
  winCode=0
  (cd "$scratch/windows" &&
    "$wine" "$windows/bin/$program.exe" --replay "$run" --headless >../windows.out 2>../windows.err) ||
    winCode=$?
  # Windows' console ends its lines in CR LF.
  sed -i 's/\r$//' "$scratch/windows.out" "$scratch/windows.err"
  problem=
  [[ $nativeCode == "$winCode" ]] || problem+=" exit $winCode, natively $nativeCode;"
  for stream in out err; do
    cmp -s "$scratch/native.$stream" "$scratch/windows.$stream" ||
      problem+=" its std$stream differs: $(firstLines diff "$scratch/native.$stream" "$scratch/windows.$stream");"
  done
  diff -r -q "$scratch/native" "$scratch/windows" >/dev/null ||
    problem+=" its files differ: $(firstLines diff -r -q "$scratch/native" "$scratch/windows");"
  row=$(sed -n "s/^$name end //p" "$golden/expected.txt")
  last=$(tail -n 1 "$scratch/windows.out")
  [[ -n $row && $last == "$(replayLine "$row")" ]] ||
    problem+=" it ends with '$last', expected.txt has '$row';"
  if [[ -n $problem ]]; then
    echo "$name:$problem"
    failures=$((failures + 1))
  fi
  runs=$((runs + 1))
done
# Its server is left to end by itself, as it does a moment after its last program.
if ((failures > 0 || runs == 0)); then
  echo "$failures of $runs golden runs replay otherwise under Wine"
  exit 1
fi
echo "the $runs golden runs replay under Wine as natively"
