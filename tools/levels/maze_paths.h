// SPDX-License-Identifier: GPL-2.0-or-later
// Step counts across a maze: as the actors move (wrapping at the edges) and as the distance maps
// count (inside the grid only). Shared by the level check and the autopilot.
#pragma once

#include <array>

#include "level/maze.h"

namespace nib::levels {

constexpr int Unreached = -1;
using StepMap = std::array<int, MazeCells>;  // indexed like MazeGrid::cells

// Steps from (x, y) to every cell, moving as actors do: a move across the grid's edge is always
// allowed, a move inside the grid only into a cell of `passable`. The start counts whatever it
// holds.
StepMap actorSteps(const MazeGrid& maze, int x, int y, const PassableSet& passable);

// Steps as a distance map counts them toward (x, y): through cells of `passable`, never across
// the grid's edge. The target counts whatever it holds.
StepMap mapSteps(const MazeGrid& maze, int x, int y, const PassableSet& passable);

// The cell the level scan takes for a home: the last one of `code` in column-major order.
// False when the maze holds none.
bool lastCellOf(const MazeGrid& maze, TileCode code, int& x, int& y);

}  // namespace nib::levels
