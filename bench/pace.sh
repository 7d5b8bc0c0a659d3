#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game's pace as a player sees it: the real game on two cores plays ten corridor levels,
# alone and then beside a build-like load on the same two cores at the same priority, in turns
# (alone, loaded, alone, loaded ... NIB_PACE_REPEATS times). Prints pace_soak's figures.
# Usage: bench/pace.sh [BUILD]; NIB_PACE_CORES picks the two cores (default: the last two).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
repeats=${NIB_PACE_REPEATS:-2}
last=$(($(nproc) - 1))
cores=${NIB_PACE_CORES:-$((last > 0 ? last - 1 : 0)),$last}

work=$(mktemp -d)
load_pid=
cleanup() {
  if [[ -n "$load_pid" ]]; then kill "$load_pid" 2>/dev/null || true; wait "$load_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the data set whose ten levels are the corridor.
cp -r "$build/data" "$work/data"
mkdir "$work/levels"
for n in 01 02 03 04 05 06 07 08 09 10; do cp "$here/pace/corridor.txt" "$work/levels/level$n.txt"; done
"$build/tools/nibblot-levels" build "$work/levels" "$work/data/NIBBLOT.VEL" >/dev/null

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
soak() {
  NIB_PACE_LABEL=$1 windowed taskset -c "$cores" "$build/bench/pace_soak" "$work/data"
}

echo "pace: cores $cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
for ((i = 1; i <= repeats; i++)); do
  soak alone
  taskset -c "$cores" "$here/soak/build_load.sh" &
  load_pid=$!
  sleep 1
  soak "beside the load"
  kill "$load_pid"
  wait "$load_pid" 2>/dev/null || true
  load_pid=
done
