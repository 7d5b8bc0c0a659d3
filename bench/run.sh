#!/usr/bin/env bash
# Prints the benchmark figures. The window soak needs an X display; without one it runs on a
# private Xvfb server.
set -euo pipefail
build=${1:-build}
echo "== micro benchmarks"
"$build/bench/micro_bench" --benchmark_min_time=0.2
echo "== window soak"
if [[ -n "${DISPLAY:-}" ]]; then
  "$build/bench/window_soak"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/window_soak"
fi
