#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the benchmark figures. The soak runs need an X display; without one they run on a
# private Xvfb server. The game and editor soaks run once per way of presenting frames
# (NIBBLOT_PRESENTER), each right after the floor programs at its window size; the default way
# three times in turn with its floors, the figures table giving each figure's range.
set -euo pipefail
build=${1:-build}
abs=$(cd "$build" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
{
echo "== micro benchmarks"
"$build/bench/micro_bench" --benchmark_min_time=0.2 --benchmark_color=false
echo "== mix levels (a headless minute of the game)"
"$build/bench/mix_levels" "$build/data"
echo "== a whole game recorded (the autopilot through the ten levels), and replayed headless"
whole=$(mktemp)
"$build/tools/make_golden_runs" --whole-game "$build/data" "$whole" 2>/dev/null
start=$(date +%s%N)
(cd "$build/data" && "$abs/nibblotgame" --replay "$whole" --headless | tail -1)
printf 'figure\ta whole game replayed headless, sound included\t%d ms\t-\n' \
  $((($(date +%s%N) - start) / 1000000))
rm -f "$whole"
echo "== saves in place of a hard-linked level file, killed and read meanwhile (tmpfs, ext4)"
"$build/bench/file_soak"
# The soaks open a real window: on the user's display, or on a private Xvfb server.
# A machine without a sound card still gets an audio device to measure: SDL's dummy driver.
if [[ ! -d /dev/snd && -z "${SDL_AUDIODRIVER:-}" ]]; then
  export SDL_AUDIODRIVER=dummy
fi
# The programs open a 960 x 720 window on a 1280 x 1024 desktop, 1280 x 960 on 1600 x 1200.
windowed() {
  local screen=$1
  shift
  if [[ -n "${DISPLAY:-}" ]]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 ${screen}x24" "$@"
  fi
}
# The two floors at one window size, measured right before the soaks they stand beside: the
# plain CPU way (the ratios' floor, exported with its size, which the soaks check against their
# own window) and SDL's default renderer.
floors() {
  local out
  out=$(windowed "$1" "$build/bench/cpu_floor_soak" "$2" "$3")
  grep -v $'^floor-cpu\t' <<<"$out"
  NIB_FLOOR_CPU=$(awk -F'\t' '$1 == "floor-cpu" { print $3 }' <<<"$out")
  NIB_FLOOR_SIZE=$(awk -F'\t' '$1 == "floor-cpu" { print $2 }' <<<"$out")
  export NIB_FLOOR_CPU NIB_FLOOR_SIZE
  windowed "$1" "$build/bench/floor_soak" "$2" "$3" | grep -v $'^floor-cpu\t'
}
unset NIBBLOT_PRESENTER
echo "== window soak"
windowed 1280x1024 "$build/bench/window_soak"
# The floors and the soaks in turn, so that each repeat meets the machine as it is then.
for repeat in 1 2 3; do
  echo "== repeat $repeat: floors at 960 x 720, then the game and the editor soaks (cpu)"
  floors 1280x1024 960 720
  NIBBLOT_PRESENTER=cpu windowed 1280x1024 "$build/bench/game_soak" "$build/data"
  NIBBLOT_PRESENTER=cpu windowed 1280x1024 "$build/bench/editor_soak" "$build/data"
  # From outside: a display of its own, where the program's window is the only one.
  for program in editor game; do
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/key_probe" "$program" \
      "$abs/$([[ $program == game ]] && echo nibblotgame || echo leveledit)" "$abs/data"
  done
done
for presenter in gl renderer; do
  echo "== floors at 960 x 720, then the game and the editor soaks, $presenter"
  floors 1280x1024 960 720
  NIBBLOT_PRESENTER=$presenter windowed 1280x1024 "$build/bench/game_soak" "$build/data"
  NIBBLOT_PRESENTER=$presenter windowed 1280x1024 "$build/bench/editor_soak" "$build/data"
done
for presenter in cpu gl; do
  echo "== floors at 1280 x 960, then the game soak at 1280 x 960, $presenter"
  floors 1600x1200 1280 960
  NIBBLOT_PRESENTER=$presenter windowed 1600x1200 "$build/bench/game_soak" "$build/data"
done
echo "== the Windows game in play under Wine, beside the plain floor built for Windows"
if [[ -f "$build-windows/bin/nibblotgame.exe" ]]; then
  bash "$(dirname "$0")/windows_play.sh" "$build" "$build-windows" 3
else
  echo "(no $build-windows: make windows first)"
fi
echo "== pace: the corridor levels on two cores, alone and beside a build-like load"
"$(dirname "$0")/pace.sh" "$build"
echo "== web page in headless Chromium, beside a floor page"
bash tools/web/build.sh "$build" "$build-web" "$(nproc)" >/dev/null
bash tools/web/node-deps.sh "$build-web/node"
NIB_WEB_PAGE="$build-web/page" NIB_WEB_NODE_MODULES="$(realpath "$build-web/node/node_modules")" \
  NIB_DATA_DIR="$(realpath "$build/data")" NIB_LEVELS_TOOL="$(realpath "$build/tools/nibblot-levels")" \
  node bench/web/page_bench.mjs
NIB_WEB_PAGE="$build-web/page" NIB_WEB_NODE_MODULES="$(realpath "$build-web/node/node_modules")" \
  node bench/web/touch_bench.mjs
} 2>&1 | tee "$log" | grep -v -e $'^figure\t' -e $'^floor-cpu\t'

echo
echo "== figures ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
# A figure taken in several repeats shows the range of its first number over them, then the
# first repeat's whole value.
awk -F'\t' '$1 == "figure" {
  if (!($2 in seen)) { order[++n] = $2; seen[$2] = 1; first[$2] = $3; goal[$2] = $4 }
  count[$2]++
  v = $3 + 0
  if (match($3, /^-?[0-9.]+/)) {
    if (count[$2] == 1 || v < lo[$2]) lo[$2] = v
    if (count[$2] == 1 || v > hi[$2]) hi[$2] = v
  }
}
END {
  for (i = 1; i <= n; i++) {
    w = order[i]; value = first[w]
    if (count[w] > 1) value = sprintf("%g .. %g over %d: %s", lo[w], hi[w], count[w], first[w])
    printf "%-64s %-48s %s\n", w, value, (goal[w] == "-" ? "" : "goal: " goal[w])
  }
}' "$log"
