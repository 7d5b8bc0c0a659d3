// A golden run: a game level built from a small record plays two attempts on the headless machine
// with a fixed seed and scripted keys, and what it showed and where everyone stood at chosen ticks
// is pinned. Any change to a tick's order, a period or a random draw shows up here.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "level/maze.h"
#include "world/bonus.h"
#include "world/game_level.h"
#include "world_fixture.h"

namespace nib {
namespace {

// Listed after Nibblot: writes down every actor's place at the chosen ticks.
class Snapshotter : public TestActor {
 public:
  explicit Snapshotter(Level& owner) : TestActor(owner, CellPos{0, 19}, DirNone) {}
  void Step() override {
    if (wanted.count(level.tick) != 0) {
      std::string s;
      for (int i = 0; i < level.count; ++i) {
        const Actor& a = *level.item(i);
        if (&a == this) continue;
        char one[40];
        std::snprintf(one, sizeof one, "%s%d,%d%+d%+d/%d", s.empty() ? "" : " ", a.x, a.y, a.subX,
                      a.subY, a.stateBits);
        s += one;
      }
      if (level.bonusItem) s += " bonus";
      if (level.screenEffect) s += " power";
      seen[level.tick] = s;
    }
    Advance();
  }
  std::map<std::int32_t, int> wanted;
  std::map<std::int32_t, std::string> seen;
};

using GoldenTest = WorldTest;

TEST_F(GoldenTest, TwoAttemptsOfAGameLevelPlayAsPinned) {
  LevelRecord& record = theLevelSet()[6];
  record.maze =
      mazeFromText({"################################", "#N...o.........#               #",
                    "# ############ # ############# #", "#              # #    M        #",
                    "# ############   # ######### # #", "#                              #"});
  record.counts = {1, 1, 1, 77};  // the fourth count is not read
  for (int i = 0; i < 768; ++i)
    worldPalette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7) % 64);
  setPalette(worldPalette);
  worldOne = true;
  randomGenerator().Seed(0x5eed);

  const Palette colours = worldPalette;
  auto level = std::make_unique<GameLevel>(6);
  auto& snap = static_cast<Snapshotter&>(*level->Add(std::make_unique<Snapshotter>(*level)));
  for (std::int32_t t : {0, 176, 1000, 5000, 9000, 12000}) snap.wanted[t] = 1;
  tickZero = machine.now();
  // First attempt: right along the top row, through the Cracker, F11 held for 40 ticks, then a
  // stop at the next centre, on (9, 1), until a Mousnter comes.
  keysAtTick(0, {0x4D});
  keysAtTick(100, {KeyF11});
  keysAtTick(140, {KeyF11 | 0x80});
  keysAtTick(7 * 176 + 10, {0x39});
  level->DrawMaze();
  EXPECT_EQ(level->Run(), RunCaught);
  const std::int32_t caughtAt = level->tick;
  EXPECT_EQ(caughtAt, 14290);
  EXPECT_EQ(level->foodLeft, 5);  // Food on (10, 1) to (14, 1)
  EXPECT_EQ(backend.frameHashes().size(), 1001u);

  // Second attempt: F11 held while Nibblot stands on its home takes the bonus as it comes; then
  // right to the end of the row, with the picture grey.
  removeKeyboard();
  installKeyboard();
  for (std::int32_t t : {caughtAt + 10, caughtAt + 500, caughtAt + 2000}) snap.wanted[t] = 1;
  keysAtTick(caughtAt, {0x39});
  keysAtTick(caughtAt + 2, {KeyF11});
  keysAtTick(caughtAt + 60, {0x4D});
  level->DrawMaze();
  EXPECT_EQ(level->Run(), RunCleared);
  EXPECT_EQ(level->tick, 16626);
  ASSERT_NE(level->bonusItem, nullptr);
  EXPECT_TRUE(static_cast<const BonusItem&>(*level->bonusItem).eaten);
  EXPECT_EQ(machine.display.dac[0], machine.display.dac[1]);  // grey
  EXPECT_EQ(machine.display.dac[4 * 3 + 1], machine.display.dac[4 * 3 + 2]);

  // Actors in list order (Normal, Chase, Hunt, Nibblot): cell, offsets / state bits. The Hunt
  // Mousnter is eyes at 9000; Nibblot is powered from the Cracker (tick 689) until 10189, 500
  // ticks late for the Mousnter it ate.
  const std::map<std::int32_t, std::string> expected = {
      {0, "22,3-1+0/0 22,3+1+0/0 22,3+0+0/0 1,1+1+0/0"},
      {176, "21,3+2+0/0 23,3-1+0/0 21,3+2+0/0 2,1+1+0/0 bonus"},
      {1000, "18,3+0+3/0 27,3-4+0/0 18,4+0-5/0 7,1-1+0/4 bonus power"},
      {5000, "30,3+0-1/0 28,3+5+0/0 10,1-4+0/0 9,1+0+0/4 bonus power"},
      {9000, "20,5+1+0/0 22,1-3+0/0 18,3+2+0/2 9,1+0+0/4 power"},
      {12000, "22,3+5+0/0 26,1+4+0/0 16,5+5+0/0 9,1+0+0/0"},
      {14300, "22,3+0+0/0 22,3+0+0/0 22,3+0+0/0 1,1+0+0/0"},
      {14790, "20,3-2+0/0 20,3-4+0/0 20,3-4+0/0 4,1-5+0/0 bonus"},
      {16290, "18,4+0-4/0 18,3+5+0/0 14,5+5+0/0 12,1+1+0/0 bonus"},
  };
  EXPECT_EQ(snap.seen, expected);

  // What the screen showed (the frame and the colours) at five retraces.
  const std::vector<std::uint64_t>& h = backend.frameHashes();
  ASSERT_EQ(h.size(), 1164u);
  EXPECT_EQ(h[0], 0xb9051b94c889a6f9u);
  EXPECT_EQ(h[290], 0x5aeda2169f153b0fu);
  EXPECT_EQ(h[580], 0xcdba4f476a6039ffu);
  EXPECT_EQ(h[870], 0xe3c4988b95404db7u);
  EXPECT_EQ(h.back(), 0xa296c2368f328cfau);

  // The level's end gives the colours and Nibblot's home back.
  level.reset();
  EXPECT_EQ(worldPalette, colours);
  EXPECT_EQ(record.maze.at(1, 1), TileNibblotHome);
  EXPECT_EQ(hashShownDisplay(machine.display), 0xd0bdeef7d5ff5b3cu);
}

}  // namespace
}  // namespace nib
