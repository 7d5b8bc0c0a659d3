// SPDX-License-Identifier: GPL-2.0-or-later
// Distance maps: for every cell, how many steps it lies from a target, counted through the cells
// of a passable set. Mousnters walk them downhill, home when eaten and toward Nibblot when hunting.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "level/maze.h"

namespace nib {

// Values: DistanceBlocked for a cell outside the passable set, 1 for the target, n for a cell
// n - 1 steps away, 0 for a passable cell with no path to the target. Sixteen bits keep every
// distance a 640-cell maze can hold exact.
using DistanceValue = std::uint16_t;
constexpr DistanceValue DistanceBlocked = 0xFFFF;

struct DistanceMap {
  std::array<DistanceValue, MazeCells> values{};  // indexed like MazeGrid::cells

  DistanceValue& at(int x, int y) {
    assert(insideMaze(x, y));
    return values[cellIndex(x, y)];
  }
  DistanceValue at(int x, int y) const {
    assert(insideMaze(x, y));
    return values[cellIndex(x, y)];
  }
  friend bool operator==(const DistanceMap&, const DistanceMap&) = default;
};

// Rebuilds `map` toward (targetX, targetY). Steps stay inside the grid (no wrap at the edges).
// The target gets 1 even on a blocked cell; a target outside the grid is not written, leaving
// only the passable/blocked marks. Allocates nothing.
void FloodFill(int targetX, int targetY, DistanceMap& map, const MazeGrid& maze,
               const PassableSet& passable);

// The program's two maps: toward the Mousnters' home, and toward Nibblot for Hunt Mousnters.
// Both hold zeros until their first build and keep the last build across levels.
DistanceMap& homeMap();
DistanceMap& huntMap();
void resetDistanceMaps();

}  // namespace nib
