// SPDX-License-Identifier: GPL-2.0-or-later
// The level check: homes, reachability as the actors move, the Mousnter count, tile codes, food,
// and the length of the distance maps' paths.
#include "levels/level_check.h"

#include <algorithm>

#include "levels/maze_paths.h"

namespace nib::levels {

namespace {

std::string at(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The number is always printed, so plural(1, "cell holds", "cells hold") gives "1 cell holds" and
// 3 gives "3 cells hold". A count of 0 takes the plural form.
std::string plural(int n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The longest path a distance map could hold: toward the Mousnters' home, and toward any cell
// where Nibblot may stand when the hunt map is built.
int longestMapPath(const MazeGrid& maze, int mx, int my, int nx, int ny) {
  // Stays 0 when neither home exists, so a level without homes yields no path warning on top of
  // its home errors.
  int longest = 0;
  auto widen = [&](const StepMap& steps) {
    longest = std::max(longest, *std::max_element(steps.begin(), steps.end()));
  };
  if (mx >= 0) widen(mapSteps(maze, mx, my, MousnterPassable));
  if (nx >= 0) {
    // Nibblot's own walk picks the targets, then a separate Mousnter map is measured toward each
    // one. That is up to one mapSteps call per cell of the maze, so this is the costly part of the
    // check.
    const StepMap nibblot = actorSteps(maze, nx, ny, NibblotPassable);
    for (int cell = 0; cell < MazeCells; ++cell) {
      if (nibblot[cell] == Unreached) continue;
      // Cells are numbered column by column, so the division gives x and the remainder y. With 20
      // rows, cell 45 is x 2, y 5.
      widen(mapSteps(maze, cell / MazeRows, cell % MazeRows, MousnterPassable));
    }
  }
  return longest;
}

// A cell on the edge that `steps` reaches, from which a move across the edge lands on a cell
// outside `passable`: actors cross the edge whatever lies beyond, and then stand in a wall.
bool crossesIntoWall(const MazeGrid& maze, const StepMap& steps, const PassableSet& passable,
                     int& fromX, int& fromY, int& toX, int& toY) {
  // The four output coordinates are written only when a crossing is found. The scan goes down
  // column 0 first and stops at the first hit, so one crossing is reported even if there are more.
  for (int x = 0; x < MazeColumns; ++x) {
    for (int y = 0; y < MazeRows; ++y) {
      if (steps[cellIndex(x, y)] == Unreached) continue;
      // One entry per side, with -1 marking a side this cell does not lie on. Cell (0, 5) gives
      // (31, 5) and three entries holding a -1; the corner (0, 0) gives both (31, 0) and (0, 19).
      const int across[4][2] = {{x == 0 ? MazeColumns - 1 : -1, y},
                                {x == MazeColumns - 1 ? 0 : -1, y},
                                {x, y == 0 ? MazeRows - 1 : -1},
                                {x, y == MazeRows - 1 ? 0 : -1}};
      for (const auto& a : across) {
        // The test for -1 has to come first, because maze.at must not be asked for a negative
        // coordinate.
        if (a[0] < 0 || a[1] < 0 || passable.contains(maze.at(a[0], a[1]))) continue;
        fromX = x, fromY = y, toX = a[0], toY = a[1];
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Gathers errors and warnings in two lists while it works and joins them at the end. A missing
// home does not stop the check: the steps that need that home are skipped, and the others still
// report.
std::vector<Finding> checkLevel(const LevelRecord& level, bool bareMaze) {
  std::vector<Finding> errors, warnings;
  const MazeGrid& maze = level.maze;
  const auto& cells = maze.cells;

  // A negative coordinate means "no such home" in all the checks below, longestMapPath included.
  int nx = -1, ny = -1, mx = -1, my = -1;
  const int nibblotHomes =
      static_cast<int>(std::count(cells.begin(), cells.end(), TileNibblotHome));
  const int mousntersHomes =
      static_cast<int>(std::count(cells.begin(), cells.end(), TileMousntersHome));
  lastCellOf(maze, TileNibblotHome, nx, ny);
  lastCellOf(maze, TileMousntersHome, mx, my);
  if (nibblotHomes == 0) errors.push_back({true, "no Nibblot Home"});
  if (nibblotHomes > 1) {
    // The singular is left empty because this branch only runs for two homes or more. The later
    // checks all start from the last home, the one named here.
    errors.push_back({true, plural(nibblotHomes, "", "Nibblot Homes") + "; Nibblot starts on " +
                                at(nx, ny) + ", the last in column order"});
  }
  if (mousntersHomes == 0) errors.push_back({true, "no Mousnters Home"});
  if (mousntersHomes > 1) {
    errors.push_back({true, plural(mousntersHomes, "", "Mousnters Homes") +
                                "; the Mousnters start on " + at(mx, my) +
                                ", the last in column order"});
  }

  int food = 0, unreachable = 0, ux = 0, uy = 0, high = 0, hx = 0, hy = 0, highCode = 0;
  // Without a home the map is only a placeholder; the nx test in the loop keeps it from being
  // read.
  const StepMap nibblot = nx >= 0 ? actorSteps(maze, nx, ny, NibblotPassable) : StepMap{};
  for (int x = 0; x < MazeColumns; ++x) {
    for (int y = 0; y < MazeRows; ++y) {
      const TileCode code = maze.at(x, y);
      if (code == TileFood || code == TileCracker) {
        ++food;
        // The count goes up only once the other conditions hold, and its old value of 0 marks the
        // first such cell, whose position is kept for the message. Without a Nibblot Home nothing
        // is counted, so the missing home is not reported again as unreachable food.
        if (nx >= 0 && nibblot[cellIndex(x, y)] == Unreached && unreachable++ == 0) ux = x, uy = y;
      }
      if (code > TileBonus && high++ == 0) hx = x, hy = y, highCode = code;
    }
  }
  if (unreachable > 0) {
    errors.push_back({true, plural(unreachable, "Food or Cracker cell", "Food or Cracker cells") +
                                " that Nibblot cannot reach from its home, the first at " +
                                at(ux, uy)});
  }
  if (nx >= 0 && mx >= 0 &&
      actorSteps(maze, mx, my, MousnterPassable)[cellIndex(nx, ny)] == Unreached) {
    errors.push_back({true, "the Mousnters cannot get from their home " + at(mx, my) +
                                " to Nibblot's home " + at(nx, ny)});
  }
  if (!bareMaze) {
    const auto& n = level.counts;
    // The bonus count is left out of the sum because it makes no Mousnter. Counts of 4, 3 and 2
    // give 9, one over the limit; exactly 8 passes.
    const int mousnters = n[CountNormal] + n[CountChase] + n[CountHunt];
    if (mousnters > MaxMousnters) {
      errors.push_back(
          {true, std::to_string(mousnters) + " Mousnters (" + std::to_string(n[CountNormal]) +
                     " Normal, " + std::to_string(n[CountChase]) + " Chase, " +
                     std::to_string(n[CountHunt]) + " Hunt); the game makes the first " +
                     std::to_string(MaxMousnters) + " only"});
    }
  }
  if (high > 0) {
    errors.push_back({true, plural(high, "cell holds", "cells hold") +
                                " a tile code above 10, the first at " + at(hx, hy) + " (code " +
                                std::to_string(highCode) + ")"});
  }
  if (food == 0) {
    errors.push_back({true, "no Food and no Cracker: the level is cleared as soon as it starts"});
  }

  const int longest = longestMapPath(maze, mx, my, nx, ny);
  if (longest > MaxMapSteps) {
    warnings.push_back({false, "a distance map path of " + std::to_string(longest) +
                                   " steps (a one-byte map holds " + std::to_string(MaxMapSteps) +
                                   ")"});
  }
  struct Walker {
    const char* name;
    int x, y;
    const PassableSet& passable;
  };
  // Both walkers start from their homes and are judged by their own passable set, so the same edge
  // can be fine for one and a warning for the other.
  for (const Walker& w : {Walker{"Nibblot", nx, ny, NibblotPassable},
                          Walker{"a Mousnter", mx, my, MousnterPassable}}) {
    // Left unset on purpose: they may be read only after crossesIntoWall has returned true.
    int fx, fy, tx, ty;
    if (w.x >= 0 &&
        crossesIntoWall(maze, actorSteps(maze, w.x, w.y, w.passable), w.passable, fx, fy, tx, ty)) {
      warnings.push_back({false, std::string(w.name) + " can cross the edge from " + at(fx, fy) +
                                     " into " + at(tx, ty) +
                                     ", a cell it may not enter otherwise"});
    }
  }
  if (!bareMaze && level.counts[CountBonus] != 0) {
    warnings.push_back({false, "bonus count " + std::to_string(level.counts[CountBonus]) +
                                   " is not 0 (the game never reads it)"});
  }
  // Appending the warnings last is what keeps the promised order, errors first, whatever order the
  // checks ran in.
  errors.insert(errors.end(), warnings.begin(), warnings.end());
  return errors;
}

bool hasError(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

}  // namespace nib::levels
