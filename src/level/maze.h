// SPDX-License-Identifier: GPL-2.0-or-later
// The maze grid and its tile codes, the level record and the program's set of ten levels.
// All of them are byte images of the level file, so their sizes are fixed.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace nib {

using TileCode = std::uint8_t;

constexpr TileCode TileNothing = 0;
constexpr TileCode TileWall = 1;
constexpr TileCode TileFood = 2;
constexpr TileCode TileCracker = 3;
constexpr TileCode TileMousnterWall = 4;  // a door for Mousnters only
constexpr TileCode TileNibblotWall = 5;   // a door for Nibblot only
constexpr TileCode TileBothWall = 6;      // a door for everyone
constexpr TileCode TileBlackHole = 7;     // looks like floor, stops everyone
constexpr TileCode TileNibblotHome = 8;
constexpr TileCode TileMousntersHome = 9;
constexpr TileCode TileBonus = 10;  // only ever written at run time, under a bonus item

constexpr int MazeColumns = 32;
constexpr int MazeRows = 20;
constexpr int MazeCells = MazeColumns * MazeRows;

// Cells are stored column by column: (x, y) is byte x * 20 + y.
constexpr int cellIndex(int x, int y) {
  return x * MazeRows + y;
}
constexpr bool insideMaze(int x, int y) {
  return x >= 0 && x < MazeColumns && y >= 0 && y < MazeRows;
}

struct MazeGrid {
  std::array<TileCode, MazeCells> cells{};

  TileCode& at(int x, int y) {
    assert(insideMaze(x, y));
    return cells[cellIndex(x, y)];
  }
  TileCode at(int x, int y) const {
    assert(insideMaze(x, y));
    return cells[cellIndex(x, y)];
  }
  friend bool operator==(const MazeGrid&, const MazeGrid&) = default;
};

// Indices into LevelRecord::counts.
constexpr int CountNormal = 0;
constexpr int CountChase = 1;
constexpr int CountHunt = 2;
constexpr int CountBonus = 3;  // stored and shown, never used by the game

struct LevelRecord {
  MazeGrid maze;
  std::array<std::uint8_t, 4> counts{};

  friend bool operator==(const LevelRecord&, const LevelRecord&) = default;
};

constexpr int LevelCount = 10;
using LevelSet = std::array<LevelRecord, LevelCount>;

static_assert(sizeof(MazeGrid) == 640 && std::is_trivially_copyable_v<MazeGrid>);
static_assert(sizeof(LevelRecord) == 644 && offsetof(LevelRecord, counts) == 640);
static_assert(sizeof(LevelSet) == 6440 && std::is_trivially_copyable_v<LevelSet>);

// A set of tile codes: code c is bit c mod 8 of byte c div 8, as actors carry it.
struct PassableSet {
  std::array<std::uint8_t, 32> bits{};

  constexpr PassableSet() = default;
  constexpr PassableSet(std::initializer_list<TileCode> codes) {
    for (TileCode c : codes) bits[c / 8] |= static_cast<std::uint8_t>(1u << (c % 8));
  }
  constexpr bool contains(TileCode code) const { return (bits[code / 8] >> (code % 8)) & 1u; }
};
static_assert(sizeof(PassableSet) == 32);

constexpr PassableSet NibblotPassable{TileNothing,  TileFood,        TileCracker, TileNibblotWall,
                                      TileBothWall, TileNibblotHome, TileBonus};
// Also the set the distance maps spread through.
constexpr PassableSet MousnterPassable{TileNothing,      TileFood,     TileCracker,
                                       TileMousnterWall, TileBothWall, TileNibblotHome,
                                       TileMousntersHome};

// The one level set of the program; the running level plays directly on its records.
LevelSet& theLevelSet();
// All zeros, as at program start.
void resetLevelSet();

}  // namespace nib
