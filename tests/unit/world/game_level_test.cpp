// The game's level: who is listed in which order, and the bonus roll.
#include "world/game_level.h"

#include <typeinfo>

#include "world/bonus.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world_fixture.h"

namespace nib {
namespace {

const std::initializer_list<const char*> Arena = {
    "################################", "#..............................#",
    "#.N..........M.................#", "#..............................#",
    "################################",
};

class GameLevelTest : public WorldTest {
 protected:
  GameLevelTest() { theLevelSet()[3].maze = mazeFromText(Arena); }

  void setCounts(int normal, int chase, int hunt, int bonus) {
    auto& counts = theLevelSet()[3].counts;
    counts = {static_cast<std::uint8_t>(normal), static_cast<std::uint8_t>(chase),
              static_cast<std::uint8_t>(hunt), static_cast<std::uint8_t>(bonus)};
  }

  static std::string kinds(const Level& level) {
    std::string s;
    for (int i = 0; i < level.count; ++i) {
      const Actor* a = level.item(i);
      if (typeid(*a) == typeid(Nibblot)) s += 'P';
      if (typeid(*a) == typeid(Mousnter)) s += 'N';
      if (typeid(*a) == typeid(ChaseMousnter)) s += 'C';
      if (typeid(*a) == typeid(HuntMousnter)) s += 'H';
    }
    return s;
  }
};

TEST_F(GameLevelTest, ListsTheMousntersByKindThenNibblotAndNeverCrowdsNibblotOut) {
  struct Row {
    int normal, chase, hunt, bonus;
    const char* listed;
  } rows[] = {
      {2, 1, 1, 0, "NNCHP"},           {2, 1, 1, 255, "NNCHP"},   {0, 0, 0, 0, "P"},
      {3, 3, 2, 0, "NNNCCCHHP"},       {0, 0, 9, 0, "HHHHHHHHP"}, {5, 5, 5, 0, "NNNNNCCCP"},
      {255, 255, 255, 0, "NNNNNNNNP"},
  };
  for (const Row& r : rows) {
    setCounts(r.normal, r.chase, r.hunt, r.bonus);
    GameLevel level(3);
    EXPECT_EQ(kinds(level), r.listed) << r.normal << " " << r.chase << " " << r.hunt;
    ASSERT_NE(level.nibblot, nullptr);
    EXPECT_EQ(level.nibblot, level.item(level.count - 1));
    EXPECT_EQ(level.maze, &theLevelSet()[3].maze);  // it plays on the record's own maze
  }
}

TEST_F(GameLevelTest, MakesNoMousnterBeyondTheListSoTheRandomDrawsMatchTheListedOnes) {
  setCounts(8, 0, 0, 0);
  resetRandom();
  { GameLevel level(3); }
  const std::uint32_t afterEight = randomGenerator().SeedValue();
  setCounts(8, 4, 4, 0);
  resetRandom();
  { GameLevel level(3); }
  EXPECT_EQ(randomGenerator().SeedValue(), afterEight);
}

TEST_F(GameLevelTest, ABonusComesOnOneRollInTenAndATakenSlotLeavesTheMazeAlone) {
  setCounts(0, 0, 0, 0);
  GameLevel level(3);
  int placed = 0;
  for (int roll = 0; roll < 2000; ++roll) {
    level.TrySpawnBonus();
    if (level.bonusItem) {
      ++placed;
      const MazeGrid before = *level.maze;
      for (int more = 0; more < 50; ++more) level.TrySpawnBonus();  // F11 held: slot taken
      EXPECT_EQ(level.maze->cells, before.cells);
      level.ClearBonusItem();
    }
  }
  EXPECT_GT(placed, 150);
  EXPECT_LT(placed, 260);
}

}  // namespace
}  // namespace nib

namespace nib {
namespace {

// Whole attempts of a game level on the headless machine, from the first tick to each result.
class GameLevelPlayTest : public GameLevelTest {
 protected:
  void useMaze(std::initializer_list<const char*> rows, int normal, int chase, int hunt) {
    theLevelSet()[3].maze = mazeFromText(rows);
    setCounts(normal, chase, hunt, 0);
  }
  // Key bytes at a tick of the attempt that starts now.
  void keysAt(std::int32_t tick, std::initializer_list<std::uint8_t> bytes) {
    tickZero = machine.now();
    keysAtTick(tick, bytes);
  }
};

TEST_F(GameLevelPlayTest, NibblotEatsTheCorridorAndClearsTheLevel) {
  useMaze({"#######", "#N....#", "#######", "#M#"}, 0, 0, 0);
  GameLevel level(3);
  keysAt(0, {0x4D});  // Right
  EXPECT_EQ(level.Run(), RunCleared);
  EXPECT_EQ(level.foodLeft, 0);
  for (int x = 2; x <= 5; ++x) EXPECT_EQ(level.maze->at(x, 1), TileNothing) << x;
  EXPECT_EQ(level.nibblot->x, 5);
}

TEST_F(GameLevelPlayTest, AHuntMousnterCatchesNibblotThenTheAttemptsGoOn) {
  useMaze({"##########", "#N......M#", "##########"}, 0, 0, 1);
  GameLevel level(3);
  EXPECT_EQ(level.Run(), RunCaught);
  const std::int32_t caughtAt = level.tick;
  EXPECT_GT(caughtAt, 100);
  EXPECT_EQ(level.foodLeft, 6);  // Nibblot never moved
  keysAt(3, {0x01});             // Esc held in the next attempt
  EXPECT_EQ(level.Run(), RunQuit);
  EXPECT_GT(level.tick, caughtAt);  // the tick count carries over
  removeKeyboard();  // between attempts, as the level sequence does: KeyState starts clear
  installKeyboard();
  keysAt(0, {0x58});  // F12
  EXPECT_EQ(level.Run(), RunCleared);
}

}  // namespace
}  // namespace nib
