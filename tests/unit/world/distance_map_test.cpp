// Distance maps: the queue-based fill against a direct sweep per distance on many mazes, and the
// cases where a wrong fill would send a Mousnter the wrong way.
#include "world/distance_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "program_state.h"

namespace nib {
namespace {

// The plain algorithm: mark cells, then sweep the grid once per distance, widening from the cells
// that hold the current value.
DistanceMap sweepFill(int tx, int ty, const MazeGrid& maze, const PassableSet& passable) {
  DistanceMap m;
  for (int x = 0; x < MazeColumns; ++x)
    for (int y = 0; y < MazeRows; ++y)
      m.at(x, y) = passable.contains(maze.at(x, y)) ? 0 : DistanceBlocked;
  if (tx < 0 || tx >= MazeColumns || ty < 0 || ty >= MazeRows) return m;
  m.at(tx, ty) = 1;
  for (DistanceValue current = 1;; ++current) {
    bool found = false;
    for (int x = 0; x < MazeColumns; ++x)
      for (int y = 0; y < MazeRows; ++y) {
        if (m.at(x, y) != current) continue;
        const DistanceValue next = current + 1;
        if (x < 31 && m.at(x + 1, y) == 0) m.at(x + 1, y) = next;
        if (x > 0 && m.at(x - 1, y) == 0) m.at(x - 1, y) = next;
        if (y < 19 && m.at(x, y + 1) == 0) m.at(x, y + 1) = next;
        if (y > 0 && m.at(x, y - 1) == 0) m.at(x, y - 1) = next;
        found = true;
      }
    if (!found) return m;
  }
}

MazeGrid filled(TileCode code) {
  MazeGrid maze;
  maze.cells.fill(code);
  return maze;
}

// One corridor winding down and up the even columns, joined alternately at the bottom and the top
// by single cells of the odd columns: 335 cells in a row from (0, 0) to (30, 0).
MazeGrid serpentine() {
  MazeGrid maze = filled(TileWall);
  for (int x = 0; x < 31; x += 2)
    for (int y = 0; y < MazeRows; ++y) maze.at(x, y) = TileFood;
  for (int x = 1; x < 31; x += 2) maze.at(x, x % 4 == 1 ? 19 : 0) = TileNothing;
  return maze;
}

TEST(DistanceMapTest, MatchesTheSweepOnRandomMazes) {
  std::mt19937 random(20240611);
  const TileCode open[] = {0, 2, 3, 4, 5, 6, 8, 9, 10};  // passable for one set or both
  DistanceMap map;  // reused on purpose: a fill must not depend on what the map held
  for (int round = 0; round < 3000; ++round) {
    const int wallPercent = static_cast<int>(random() % 70);
    MazeGrid maze;
    for (TileCode& cell : maze.cells)
      cell = static_cast<int>(random() % 100) < wallPercent
                 ? static_cast<TileCode>(random() % 2 ? TileWall : 7 + random() % 249)
                 : open[random() % std::size(open)];
    // Mostly inside the grid, often on a blocked cell, now and then outside.
    const int tx = static_cast<int>(random() % 36) - 2;
    const int ty = static_cast<int>(random() % 24) - 2;
    const PassableSet& passable = round % 2 ? MousnterPassable : NibblotPassable;
    FloodFill(tx, ty, map, maze, passable);
    ASSERT_TRUE(map == sweepFill(tx, ty, maze, passable))
        << "round " << round << " target " << tx << "," << ty;
  }
}

TEST(DistanceMapTest, StaysExactAlongAPathOfHundredsOfCells) {
  const MazeGrid maze = serpentine();
  DistanceMap map;
  FloodFill(0, 0, map, maze, MousnterPassable);
  EXPECT_TRUE(map == sweepFill(0, 0, maze, MousnterPassable));

  // Walk the corridor: each cell is one step further than the one before.
  DistanceValue expected = 1;
  for (int x = 0; x < 31; ++x) {
    if (x % 2) {
      EXPECT_EQ(map.at(x, x % 4 == 1 ? 19 : 0), expected++);
      continue;
    }
    for (int i = 0; i < MazeRows; ++i) EXPECT_EQ(map.at(x, x % 4 == 0 ? i : 19 - i), expected++);
  }
  EXPECT_EQ(map.at(30, 0), 335);
  EXPECT_EQ(map.at(31, 0), DistanceBlocked);
  EXPECT_EQ(std::count(map.values.begin(), map.values.end(), 0), 0);
}

TEST(DistanceMapTest, BlockedTargetStillSpreadsToItsOpenNeighbours) {
  MazeGrid maze = filled(TileWall);
  maze.at(5, 5) = TileNibblotWall;  // Nibblot may stand here, Mousnters may not
  maze.at(6, 5) = TileFood;
  maze.at(7, 5) = TileMousntersHome;
  maze.at(5, 6) = TileNothing;
  maze.at(5, 4) = TileBonus;  // a bonus item lies here: a wall for the map
  DistanceMap map;
  FloodFill(5, 5, map, maze, MousnterPassable);
  EXPECT_EQ(map.at(5, 5), 1);
  EXPECT_EQ(map.at(6, 5), 2);
  EXPECT_EQ(map.at(7, 5), 3);
  EXPECT_EQ(map.at(5, 6), 2);
  EXPECT_EQ(map.at(5, 4), DistanceBlocked);
  EXPECT_EQ(map.at(4, 5), DistanceBlocked);
}

TEST(DistanceMapTest, NoPathThroughTheGridEdgeOrAcrossWalls) {
  MazeGrid maze = filled(TileNothing);
  for (int y = 0; y < MazeRows; ++y) maze.at(16, y) = TileBlackHole;  // splits the maze in two
  DistanceMap map;
  FloodFill(0, 3, map, maze, MousnterPassable);
  EXPECT_EQ(map.at(15, 3), 16);
  EXPECT_EQ(map.at(15, 19), 32);
  for (int x = 17; x < MazeColumns; ++x)
    for (int y = 0; y < MazeRows; ++y) ASSERT_EQ(map.at(x, y), 0) << x << "," << y;
}

TEST(DistanceMapTest, TargetOutsideTheGridOnlyMarksCells) {
  MazeGrid maze = filled(TileFood);
  maze.at(0, 0) = TileWall;
  maze.at(31, 19) = TileWall;
  const int targets[][2] = {{-1, -1}, {32, 0}, {0, 20}, {-1, 5}, {5, -1}, {31, 20}};
  for (const auto& t : targets) {
    DistanceMap map;
    map.values.fill(7);
    FloodFill(t[0], t[1], map, maze, MousnterPassable);
    EXPECT_EQ(map.at(0, 0), DistanceBlocked);
    EXPECT_EQ(map.at(31, 19), DistanceBlocked);
    EXPECT_EQ(std::count(map.values.begin(), map.values.end(), 0), MazeCells - 2)
        << t[0] << "," << t[1];
  }
}

using DistanceMapState = ProgramStateTest;  // the program's maps start empty in every test

TEST_F(DistanceMapState, ProgramMapsAreSeparateAndResetToZeros) {
  FloodFill(3, 3, huntMap(), filled(TileNothing), MousnterPassable);
  EXPECT_TRUE(homeMap() == DistanceMap{});
  EXPECT_EQ(huntMap().at(3, 3), 1);
  resetDistanceMaps();
  EXPECT_TRUE(huntMap() == DistanceMap{});
}

}  // namespace
}  // namespace nib
