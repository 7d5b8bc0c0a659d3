// SPDX-License-Identifier: GPL-2.0-or-later
// Breadth-first flood fill over the maze, and the program's two maps.
#include "world/distance_map.h"

namespace nib {

namespace {
DistanceMap theHomeMap;  // built when a level is built
DistanceMap theHuntMap;  // rebuilt by the run loop every 2500 ticks
}  // namespace

void FloodFill(int targetX, int targetY, DistanceMap& map, const MazeGrid& maze,
               const PassableSet& passable) {
  for (int i = 0; i < MazeCells; ++i)
    map.values[i] = passable.contains(maze.cells[i]) ? 0 : DistanceBlocked;
  if (!insideMaze(targetX, targetY)) return;

  // Each cell enters the queue once, when it first gets a value, so 640 entries suffice. Cells
  // leave in order of distance, which gives every cell the same value a sweep per distance would.
  std::array<std::uint16_t, MazeCells> queue;
  int head = 0;
  int tail = 0;
  const int target = cellIndex(targetX, targetY);
  map.values[target] = 1;
  queue[tail++] = static_cast<std::uint16_t>(target);

  while (head < tail) {
    const int cell = queue[head++];
    const int x = cell / MazeRows;
    const int y = cell % MazeRows;
    const DistanceValue next = static_cast<DistanceValue>(map.values[cell] + 1);
    auto reach = [&](int neighbour) {
      if (map.values[neighbour] != 0) return;
      map.values[neighbour] = next;
      queue[tail++] = static_cast<std::uint16_t>(neighbour);
    };
    if (x < MazeColumns - 1) reach(cell + MazeRows);
    if (x > 0) reach(cell - MazeRows);
    if (y < MazeRows - 1) reach(cell + 1);
    if (y > 0) reach(cell - 1);
  }
}

DistanceMap& homeMap() {
  return theHomeMap;
}
DistanceMap& huntMap() {
  return theHuntMap;
}

void resetDistanceMaps() {
  theHomeMap = DistanceMap{};
  theHuntMap = DistanceMap{};
}

}  // namespace nib
