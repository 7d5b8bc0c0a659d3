// SPDX-License-Identifier: GPL-2.0-or-later
// Breadth-first step counts over the maze grid.
#include "levels/maze_paths.h"

namespace nib::levels {

namespace {

StepMap steps(const MazeGrid& maze, int x, int y, const PassableSet& passable, bool wrap) {
  StepMap dist;
  dist.fill(Unreached);
  // A cell enters the queue only when its distance is first set, so MazeCells slots are enough.
  std::array<int, MazeCells> queue;
  int head = 0, tail = 0;
  dist[cellIndex(x, y)] = 0;
  queue[tail++] = cellIndex(x, y);
  constexpr int Moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (head < tail) {
    const int at = queue[head++];
    // Undoes cellIndex, which numbers cells column by column.
    const int cx = at / MazeRows, cy = at % MazeRows;
    for (const auto& m : Moves) {
      int nx = cx + m[0], ny = cy + m[1];
      if (!insideMaze(nx, ny)) {
        if (!wrap) continue;
        // Adding the size first turns -1 into the last column or row, since % would keep it
        // negative. The cell wrapped into is not tested against `passable`.
        nx = (nx + MazeColumns) % MazeColumns;
        ny = (ny + MazeRows) % MazeRows;
      } else if (!passable.contains(maze.at(nx, ny))) {
        continue;
      }
      const int next = cellIndex(nx, ny);
      // Cells leave the queue in order of distance, so the first count a cell gets is its
      // shortest.
      if (dist[next] != Unreached) continue;
      dist[next] = dist[at] + 1;
      queue[tail++] = next;
    }
  }
  return dist;
}

}  // namespace

StepMap actorSteps(const MazeGrid& maze, int x, int y, const PassableSet& passable) {
  return steps(maze, x, y, passable, true);
}

// Searches outward from the target; steps inside the grid can be reversed, so the counts also hold
// toward it.
StepMap mapSteps(const MazeGrid& maze, int x, int y, const PassableSet& passable) {
  return steps(maze, x, y, passable, false);
}

bool lastCellOf(const MazeGrid& maze, TileCode code, int& x, int& y) {
  bool found = false;
  for (int cx = 0; cx < MazeColumns; ++cx) {
    for (int cy = 0; cy < MazeRows; ++cy) {
      if (maze.at(cx, cy) != code) continue;
      // No early exit, so a later match replaces an earlier one; without a match x and y stay
      // untouched.
      x = cx, y = cy, found = true;
    }
  }
  return found;
}

}  // namespace nib::levels
