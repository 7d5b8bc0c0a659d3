// SPDX-License-Identifier: GPL-2.0-or-later
// Cost of one distance-map build: the worst maze (one corridor through as many cells as the grid
// holds) and an open one.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "world/distance_map.h"

namespace nib {
namespace {

// Even columns open, odd columns walls with one gap alternately at the bottom and the top:
// a single path of 335 cells from (0, 0) to (30, 0).
MazeGrid serpentine() {
  MazeGrid maze;
  maze.cells.fill(TileWall);
  for (int x = 0; x < 31; x += 2)
    for (int y = 0; y < MazeRows; ++y) maze.at(x, y) = TileFood;
  for (int x = 1; x < 31; x += 2) maze.at(x, x % 4 == 1 ? 19 : 0) = TileNothing;
  return maze;
}

void fill(benchmark::State& state, const MazeGrid& maze) {
  DistanceMap map;
  for (auto _ : state) {
    FloodFill(0, 0, map, maze, MousnterPassable);
    benchmark::DoNotOptimize(map);
  }
  DistanceValue longest = 0;
  for (DistanceValue v : map.values)
    if (v != DistanceBlocked) longest = std::max(longest, v);
  state.counters["longestDistance"] = longest;
}

void BM_FloodFillSerpentine(benchmark::State& state) {
  fill(state, serpentine());
}
void BM_FloodFillOpen(benchmark::State& state) {
  fill(state, MazeGrid{});
}

BENCHMARK(BM_FloodFillSerpentine);
BENCHMARK(BM_FloodFillOpen);

}  // namespace
}  // namespace nib
