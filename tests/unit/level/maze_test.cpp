// Tile-code sets and grid layout: who may enter which cell, and where each cell lies in the bytes.
#include "level/maze.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nib {
namespace {

TEST(MazeTest, PassableSetsAdmitExactlyTheirCodes) {
  // code: Nibblot may enter, Mousnters may enter. Every code from 11 up stops both.
  const bool table[][2] = {
      {true, true},    // 0 Nothing
      {false, false},  // 1 Wall
      {true, true},    // 2 Food
      {true, true},    // 3 Cracker
      {false, true},   // 4 Mousnter wall
      {true, false},   // 5 Nibblot wall
      {true, true},    // 6 Both Wall
      {false, false},  // 7 Black Hole
      {true, true},    // 8 Nibblot Home
      {false, true},   // 9 Mousnters Home
      {true, false},   // 10 bonus item
  };
  for (int code = 0; code < 256; ++code) {
    const bool nibblot = code < 11 && table[code][0];
    const bool mousnter = code < 11 && table[code][1];
    EXPECT_EQ(NibblotPassable.contains(static_cast<TileCode>(code)), nibblot) << code;
    EXPECT_EQ(MousnterPassable.contains(static_cast<TileCode>(code)), mousnter) << code;
  }
  // The byte image actors carry: code c is bit c mod 8 of byte c div 8.
  EXPECT_EQ(NibblotPassable.bits[0], 0b01101101);
  EXPECT_EQ(NibblotPassable.bits[1], 0b00000101);
  EXPECT_EQ(MousnterPassable.bits[0], 0b01011101);
  EXPECT_EQ(MousnterPassable.bits[1], 0b00000011);
}

TEST(MazeTest, CellsLieColumnByColumn) {
  LevelRecord record{};
  for (int x = 0; x < MazeColumns; ++x)
    for (int y = 0; y < MazeRows; ++y) record.maze.at(x, y) = static_cast<TileCode>(x * 20 + y);
  std::uint8_t bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  for (int i = 0; i < 640; ++i) ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i));
  // A scan in storage order therefore ends with the greatest x, and within it the greatest y:
  // (2, 19) comes before (3, 5), which comes before (3, 9).
  EXPECT_LT(cellIndex(2, 19), cellIndex(3, 5));
  EXPECT_LT(cellIndex(3, 5), cellIndex(3, 9));
}

TEST(MazeTest, ResetClearsTheProgramSet) {
  theLevelSet()[9].maze.at(31, 19) = TileWall;
  theLevelSet()[0].counts[CountHunt] = 3;
  resetLevelSet();
  EXPECT_TRUE(theLevelSet() == LevelSet{});
}

}  // namespace
}  // namespace nib
