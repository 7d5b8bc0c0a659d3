#!/usr/bin/env bash
# Prints the benchmark figures. The soak runs need an X display; without one they run on a
# private Xvfb server. The game and editor soaks run once per way of presenting frames
# (NIBBLOT_PRESENTER), each beside the floor program measured in the same run.
set -euo pipefail
build=${1:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
{
echo "== micro benchmarks"
"$build/bench/micro_bench" --benchmark_min_time=0.2 --benchmark_color=false
echo "== mix levels (a headless minute of the game)"
"$build/bench/mix_levels" "$build/data"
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
# The floor program's figures, and its CPU share for the soaks that follow.
floor() {
  local out
  out=$(windowed "$1" "$build/bench/floor_soak" "$2" "$3")
  echo "$out"
  NIB_FLOOR_CPU=$(awk -F'\t' '$1 == "floor-cpu" { print $3 }' <<<"$out")
  export NIB_FLOOR_CPU
}
unset NIBBLOT_PRESENTER
echo "== window soak"
windowed 1280x1024 "$build/bench/window_soak"
echo "== floor program, 960 x 720"
floor 1280x1024 960 720
for presenter in cpu gl renderer; do
  echo "== game soak (the real game, played for a while), $presenter"
  NIBBLOT_PRESENTER=$presenter windowed 1280x1024 "$build/bench/game_soak" "$build/data"
  echo "== editor soak, $presenter"
  NIBBLOT_PRESENTER=$presenter windowed 1280x1024 "$build/bench/editor_soak" "$build/data"
done
echo "== floor program, 1280 x 960"
floor 1600x1200 1280 960
for presenter in cpu gl; do
  echo "== game soak at 1280 x 960, $presenter"
  NIBBLOT_PRESENTER=$presenter windowed 1600x1200 "$build/bench/game_soak" "$build/data"
done
echo "== web page in headless Chromium, beside a floor page"
bash tools/web/build.sh "$build" "$build-web" "$(nproc)" >/dev/null
bash tools/web/node-deps.sh "$build-web/node"
NIB_WEB_PAGE="$build-web/page" NIB_WEB_NODE_MODULES="$(realpath "$build-web/node/node_modules")" \
  NIB_DATA_DIR="$(realpath "$build/data")" NIB_LEVELS_TOOL="$(realpath "$build/tools/nibblot-levels")" \
  node bench/web/page_bench.mjs
} 2>&1 | tee "$log" | grep -v -e $'^figure\t' -e $'^floor-cpu\t'

echo
echo "== figures ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
awk -F'\t' '$1 == "figure" { printf "%-64s %-48s %s\n", $2, $3, ($4 == "-" ? "" : "goal: " $4) }' "$log"
