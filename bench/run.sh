#!/usr/bin/env bash
# Prints the benchmark figures. The soak runs need an X display; without one they run on a
# private Xvfb server.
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
windowed() {
  if [[ -n "${DISPLAY:-}" ]]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}
echo "== window soak"
windowed "$build/bench/window_soak"
echo "== game soak (the real game, played for a while)"
windowed "$build/bench/game_soak" "$build/data"
echo "== editor soak"
windowed "$build/bench/editor_soak" "$build/data"
} 2>&1 | tee "$log" | grep -v $'^figure\t'

echo
echo "== figures ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
awk -F'\t' '$1 == "figure" { printf "%-58s %-34s %s\n", $2, $3, ($4 == "-" ? "" : "goal: " $4) }' "$log"
