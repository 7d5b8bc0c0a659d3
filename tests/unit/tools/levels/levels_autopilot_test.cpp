// The autopilot plays each of our ten levels for a bounded number of ticks on the game's own
// Run: the first two must be cleared, and on every level the maze must come out of play as the
// rules allow (eaten cells empty, nothing else changed, the food count matching the maze).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "level/level_file.h"
#include "levels/autopilot.h"
#include "levels/level_check.h"

namespace nib {
namespace {

// Enough for the autopilot to clear the early levels with room to spare (it needs about a third
// of this), small enough that the ten runs stay quick under the sanitizers.
constexpr std::int32_t TickBound = 250000;
constexpr std::uint32_t Seed = 1;

const LevelSet& ourLevels() {
  static const LevelSet set = [] {
    LevelSet s{};
    readLevelSet(std::string(NIB_DATA_DIR) + "/NIBBLOT.VEL", s);
    return s;
  }();
  return set;
}

class LevelsAutopilotTest : public ::testing::TestWithParam<int> {};

TEST_P(LevelsAutopilotTest, PlaysTheLevelWithinTheBoundAndLeavesAConsistentMaze) {
  const int n = GetParam();
  const LevelRecord& level = ourLevels()[n];
  ASSERT_FALSE(levels::hasError(levels::checkLevel(level)));
  const levels::PilotResult r = levels::playLevel(level, n, Seed, TickBound);
  std::printf("level %2d: %s in %d ticks, caught %d times, %d left\n", n + 1,
              r.cleared ? "cleared" : "not cleared", r.ticks, r.caught, r.foodLeft);
  RecordProperty("cleared", r.cleared ? 1 : 0);
  RecordProperty("ticks", r.ticks);
  RecordProperty("caught", r.caught);

  if (n < 2) {
    EXPECT_TRUE(r.cleared) << "the autopilot should clear level " << n + 1;
  }
  EXPECT_LE(r.ticks, TickBound + 1);
  EXPECT_EQ(r.cleared, r.foodLeft == 0);
  int food = 0;
  for (int i = 0; i < MazeCells; ++i) {
    const TileCode before = level.maze.cells[i], after = r.maze.cells[i];
    if (after == TileFood || after == TileCracker) ++food;
    const bool eaten = (before == TileFood || before == TileCracker) && after == TileNothing;
    EXPECT_TRUE(after == before || eaten) << "cell (" << i / MazeRows << ", " << i % MazeRows
                                          << ") went from " << int(before) << " to " << int(after);
  }
  EXPECT_EQ(food, r.foodLeft);
}

INSTANTIATE_TEST_SUITE_P(OurLevels, LevelsAutopilotTest, ::testing::Range(0, LevelCount),
                         [](const auto& p) { return "Level" + std::to_string(p.param + 1); });

TEST(LevelsAutopilotReplayTest, TheSameSeedPlaysTheSameGame) {
  const LevelRecord& level = ourLevels()[2];
  const levels::PilotResult a = levels::playLevel(level, 2, 7, 60000);
  const levels::PilotResult b = levels::playLevel(level, 2, 7, 60000);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.caught, b.caught);
  EXPECT_EQ(a.maze, b.maze);
  const levels::PilotResult c = levels::playLevel(level, 2, 8, 60000);
  EXPECT_TRUE(c.maze != a.maze || c.caught != a.caught || c.ticks != a.ticks)
      << "another seed should play another game";
}

}  // namespace
}  // namespace nib
