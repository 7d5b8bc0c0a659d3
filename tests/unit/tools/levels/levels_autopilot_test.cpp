// SPDX-License-Identifier: GPL-2.0-or-later
// The autopilot plays each of our ten levels for a bounded number of ticks on the game's own
// Run: the first two must be cleared, and on every level the maze must come out of play as the
// rules allow (eaten cells empty, nothing else changed, the food count matching the maze).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "levels/autopilot.h"
#include "levels/level_check.h"
#include "scratch_dir.h"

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

// Levels of a Nibblot home alone have nothing to eat and count as cleared at once; a Food walled
// in on level 3 can never be eaten.
class AutopilotTool : public ScratchDirTest {};

TEST_F(AutopilotTool, ALevelNotClearedFailsTheRunAndSaysWhy) {
  LevelSet clear{};
  for (LevelRecord& r : clear) r.maze.at(0, 0) = TileNibblotHome;
  LevelSet walledIn = clear;
  MazeGrid& maze = walledIn[2].maze;
  maze.at(5, 5) = TileFood;
  for (auto [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) maze.at(x, y) = TileWall;
  writeLevelFile(path("clear.vel"), clear);
  writeLevelFile(path("walled.vel"), walledIn);

  struct Row {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } rows[] = {
      {"every level cleared", {path("clear.vel"), "3000"}, 0, ""},
      {"one level not cleared",
       {path("walled.vel"), "3000"},
       1,
       // The ticks played: the limit, and the one in which Esc gave up.
       "nibblot-autopilot: level 3 not cleared in 3001 ticks: 1 Food left, caught 0 times\n"},
      {"no level file", {path("missing.vel")}, 1, ""},
      {"no arguments", {}, 2, "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      {"four arguments",
       {path("clear.vel"), "3000", "1", "2"},
       2,
       "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      // A count that is no number is a mistake to report, not a run of no ticks at all.
      {"ticks not a number",
       {path("clear.vel"), "abc"},
       2,
       "nibblot-autopilot: TICKS is a whole number, not 'abc'\n"
       "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      {"ticks with more after the number",
       {path("clear.vel"), "3000x"},
       2,
       "nibblot-autopilot: TICKS is a whole number, not '3000x'\n"
       "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      {"ticks below zero",
       {path("clear.vel"), "-5"},
       2,
       "nibblot-autopilot: TICKS is a whole number, not '-5'\n"
       "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      {"ticks past the largest count",
       {path("clear.vel"), "2147483648"},
       2,
       "nibblot-autopilot: TICKS is a whole number, not '2147483648'\n"
       "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      {"seed not a number",
       {path("clear.vel"), "3000", "seven"},
       2,
       "nibblot-autopilot: SEED is a whole number, not 'seven'\n"
       "usage: nibblot-autopilot FILE [TICKS [SEED]]\n"},
      {"the largest seed", {path("clear.vel"), "3000", "4294967295"}, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::ostringstream out, err;
    EXPECT_EQ(levels::runAutopilot(r.args, out, err), r.exitCode);
    if (r.exitCode == 1 && r.err.empty()) {
      EXPECT_NE(err.str().find("missing.vel"), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str(), r.err);
    }
  }
}

}  // namespace
}  // namespace nib
