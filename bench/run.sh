#!/usr/bin/env bash
# Prints the benchmark figures. The soak runs need an X display; without one they run on a
# private Xvfb server.
set -euo pipefail
build=${1:-build}
echo "== micro benchmarks"
"$build/bench/micro_bench" --benchmark_min_time=0.2
with_display() {
  if [[ -n "${DISPLAY:-}" ]]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}
echo "== window soak"
with_display "$build/bench/window_soak"
echo "== editor soak"
with_display "$build/bench/editor_soak" "$build/data"
