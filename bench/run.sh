#!/usr/bin/env bash
# Prints the benchmark figures. The soak runs need an X display; without one they run on a
# private Xvfb server.
set -euo pipefail
build=${1:-build}
echo "== micro benchmarks"
"$build/bench/micro_bench" --benchmark_min_time=0.2
# The soaks open a real window: on the user's display, or on a private Xvfb server.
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
