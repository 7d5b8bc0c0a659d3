// The game's level: who is listed in which order, and the bonus roll.
#include "world/game_level.h"

#include <typeinfo>

#include "world/bonus.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world_fixture.h"

namespace nib {
namespace {

// Puts a small arena and chosen enemy counts into record 3 of the shared level set, builds a
// GameLevel from that record and checks what comes out. The tests look at the order and length of
// the actor list, the random numbers drawn while building it, and the bonus slot. The level set
// outlives each test, so the fixture resets it before and after.
const std::initializer_list<const char*> Arena = {
    "################################", "#..............................#",
    "#.N..........M.................#", "#..............................#",
    "################################",
};

class GameLevelTest : public WorldTest {
 protected:
  GameLevelTest() {
    resetLevelSet();
    theLevelSet()[3].maze = mazeFromText(Arena);
  }
  ~GameLevelTest() override { resetLevelSet(); }

  void setCounts(int normal, int chase, int hunt, int bonus) {
    auto& counts = theLevelSet()[3].counts;
    counts = {static_cast<std::uint8_t>(normal), static_cast<std::uint8_t>(chase),
              static_cast<std::uint8_t>(hunt), static_cast<std::uint8_t>(bonus)};
  }

  static std::string kinds(const Level& level) {
    std::string s;
    for (int i = 0; i < level.count; ++i) {
      const Actor* a = level.item(i);
      // typeid matches the exact dynamic type, so a kind derived from another would still add just
      // its own letter.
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
    // At most eight enemies are listed, filled by kind in order: 5, 5, 5 gives five N, three C and
    // no H, and Nibblot still comes last.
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
  // Both builds start from the same generator state, so equal seeds afterwards mean the eight
  // enemies cut from the second list drew no random numbers.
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
      // Frees the slot so that the next roll can place again; 2000 rolls at one in ten average
      // 200, inside the bounds below.
      level.ClearBonusItem();
    }
  }
  EXPECT_GT(placed, 150);
  EXPECT_LT(placed, 260);
}

}  // namespace
}  // namespace nib
