#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows game in play under Wine beside the plain floor built for Windows from the native
# floor's source (cpu_floor_soak.exe), on a private Xvfb server at the game's own window size:
# in turn, REPEATS times, each program's CPU over the same seconds, read from outside (/proc) so
# that Wine's part counts alike in both. The game plays the corridor level the pace runs use.
# Figures only; it never fails.
#   bench/windows_play.sh NATIVE_BUILD WINDOWS_BUILD [REPEATS]
set -euo pipefail
native=$(realpath "$1")
win=$(realpath "$2")
repeats=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
seconds=10
cmake --build "$win/programs" --target cpu_floor_soak >/dev/null
export WINEPREFIX=$win/wine WINEDEBUG=-all
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
within() {
  local limit=$(($(date +%s) + $1))
  shift
  until "$@"; do
    (($(date +%s) < limit)) || return 1
    sleep 0.2
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
xvfb=$!
within 20 test -s "$work/display"
export DISPLAY=:$(cat "$work/display")
"$wine" wineboot --init >/dev/null 2>&1 || true

# The data set with the corridor as every level.
cp -r "$native/data" "$work/data"
mkdir "$work/levels"
for n in 01 02 03 04 05 06 07 08 09 10; do cp "$here/pace/corridor.txt" "$work/levels/level$n.txt"; done
"$native/tools/nibblot-levels" build "$work/levels" "$work/data/NIBBLOT.VEL" >/dev/null

ticks=$(getconf CLK_TCK)
cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Percent of a core that process $1 uses over the next $seconds seconds.
share() {
  local before after
  before=$(cpuTicks "$1")
  sleep "$seconds"
  after=$(cpuTicks "$1")
  echo "$(((after - before) * 10000 / (ticks * seconds)))" | sed 's/..$/.&/'
}
windowOf() { xdotool search --name "$1" 2>/dev/null | head -n 1; }

game=()
floor=()
for ((r = 1; r <= repeats; r++)); do
  (cd "$work/data" && exec "$wine" "$win/bin/nibblotgame.exe" >/dev/null 2>&1) &
  pid=$!
  within 60 windowOf '^Nibblot 2' >/dev/null
  window=$(windowOf '^Nibblot 2')
  # Past the start-up and level-number screens into play, a way held along the corridor.
  sleep 3
  xdotool windowfocus --sync "$window" key space
  sleep 2
  xdotool windowfocus --sync "$window" key space
  sleep 3
  xdotool windowfocus --sync "$window" keydown Right
  game+=("$(share "$pid")")
  xdotool keyup Right
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  /usr/lib/wine/wineserver -w

  (cd "$work" && exec "$wine" "$win/programs/bench/cpu_floor_soak.exe" 960 720 $((seconds + 8)) \
    >"$work/floor.txt" 2>&1) &
  pid=$!
  within 60 windowOf '^floor$' >/dev/null
  sleep 3
  floor+=("$(share "$pid")")
  wait "$pid" 2>/dev/null || true
  /usr/lib/wine/wineserver -w
  echo "repeat $r: game in play ${game[-1]}%, floor ${floor[-1]}% of a core ($(head -n 1 "$work/floor.txt" | tr -d '\r'))"
done
range() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s .. %s", lo, hi }'; }
ratios=()
for ((r = 0; r < repeats; r++)); do
  ratios+=("$(awk -v g="${game[r]}" -v f="${floor[r]}" 'BEGIN { printf "%.2f", (f > 0 ? g / f : 0) }')")
done
printf 'figure\tWindows game in play under Wine, 960 x 720, %% of a core\t%s over %d\t-\n' \
  "$(range "${game[@]}")" "$repeats"
printf 'figure\tWindows plain floor under Wine, 960 x 720, %% of a core\t%s over %d\t-\n' \
  "$(range "${floor[@]}")" "$repeats"
printf 'figure\tWindows game in play / its floor, under Wine\t%s x over %d\t<= 1.5 x\n' \
  "$(range "${ratios[@]}")" "$repeats"
