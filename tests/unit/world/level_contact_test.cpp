// Real Nibblot and Mousnters meeting on a corridor: eleven pixel steps a cell at each one's own
// period, the contact tick in the game's list order and in the editor's, and the hunt map of a
// game level rebuilt every 2500 ticks across restarts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "level/maze.h"
#include "world/game_level.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world_fixture.h"

namespace nib {
namespace {

struct Where {
  std::int16_t x, y, subX, subY;
  std::int16_t movePeriod;
  std::uint8_t bits;
};

// Listed last: notes Nibblot and one Mousnter at the end of every tick's actor steps, and how the
// hunt map stood when its step came.
class Watcher : public TestActor {
 public:
  Watcher(Level& owner, const Actor& watched)
      : TestActor(owner, CellPos{0, 19}, DirNone), mousnter(watched) {}
  void Step() override {
    const Actor& n = *level.nibblot;
    nibblot.push_back({n.x, n.y, n.subX, n.subY, n.movePeriod, n.stateBits});
    const Actor& m = mousnter;
    mousnters.push_back({m.x, m.y, m.subX, m.subY, m.movePeriod, m.stateBits});
    if (checkHuntMap) {
      maps.push_back(huntMap());
    }
    if (level.tick == stopAt) KeyState[KeyEsc] = 1;
    Advance();
  }
  const Actor& mousnter;
  std::vector<Where> nibblot, mousnters;  // by tick
  std::vector<DistanceMap> maps;          // by tick, when checkHuntMap
  bool checkHuntMap = false;
  std::int32_t stopAt = -1;
};

bool sameCell(const Where& a, const Where& b) {
  return a.x == b.x && a.y == b.y;
}

// Steps walked along a row, counted from column 0's left edge: 11 a cell, the centre of
// column x being 11x + 5, so the hand-over from offset 5 to -5 of the next cell is one step.
int rowSteps(const Where& w) {
  return w.x * 11 + w.subX + 5;
}

class ContactTest : public WorldTest {
 protected:
  MazeGrid maze;
};

// A Hunt Mousnter from the home on (1, 1) and Nibblot from (14, 1) walk at each other; the first
// build of the hunt map, at the end of tick 0, sends the Mousnter right.
const std::initializer_list<const char*> Corridor = {"################", "#M............N#",
                                                     "################"};

TEST_F(ContactTest, RealActorsCrossCellsInElevenStepsAndMeetByTheListOrder) {
  struct Row {
    const char* what;
    bool nibblotFirst;  // the editor's test play lists Nibblot first
    std::uint8_t key;   // Nibblot walks left or stands
    std::int32_t caughtAt;
  } rows[] = {
      // Nibblot steps into the Mousnter's cell on tick 1136.
      {"game, walking: Mousnters first", false, DirLeft, 1137},
      {"editor, walking: Nibblot first", true, DirLeft, 1136},
      // The Mousnter steps into Nibblot's cell on tick 2484 (its 138th step).
      {"game, standing", false, DirNone, 2485},
      {"editor, standing", true, DirNone, 2485},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    maze = mazeFromText(Corridor);
    resetDistanceMaps();
    randomGenerator().Seed(3);  // the Mousnter's move period: 18
    std::unique_ptr<Level> level;
    if (r.nibblotFirst) {
      level = std::make_unique<Level>(LevelCapacity, maze);
      level->ScanMaze();
      level->AddActor(std::make_unique<Nibblot>(*level), true);
      level->AddActor(std::make_unique<HuntMousnter>(*level), false);
    } else {
      theLevelSet()[2].maze = maze;
      theLevelSet()[2].counts = {0, 0, 1, 0};
      level = std::make_unique<GameLevel>(2);
    }
    const Actor& hunt = *level->item(r.nibblotFirst ? 1 : 0);
    auto& w = static_cast<Watcher&>(*level->Add(std::make_unique<Watcher>(*level, hunt)));
    installKeyboard();
    tickZero = machine.now();
    keysAtTick(0, {r.key});
    ASSERT_EQ(level->Run(), RunCaught);
    const std::int32_t caught = level->tick - 1;
    EXPECT_EQ(caught, r.caughtAt);
    ASSERT_EQ(hunt.movePeriod, 18);

    // Each actor takes one step toward the other on exactly the ticks its period divides (the
    // Mousnter from tick 1, when the map first tells it the way), eleven steps a cell.
    for (std::int32_t t = 1; t <= caught; ++t) {
      const std::size_t i = static_cast<std::size_t>(t);
      const int nibblotStep = r.key == DirLeft && t % 16 == 0 ? 1 : 0;
      ASSERT_EQ(rowSteps(w.nibblot[i - 1]) - rowSteps(w.nibblot[i]), nibblotStep) << t;
      ASSERT_EQ(rowSteps(w.mousnters[i]) - rowSteps(w.mousnters[i - 1]), t % 18 == 0 ? 1 : 0) << t;
      ASSERT_EQ(w.nibblot[i].subY, 0);
      ASSERT_EQ(w.mousnters[i].subY, 0);
    }
    // Nibblot's first step comes on tick 0.
    EXPECT_EQ(rowSteps(w.nibblot[0]), 14 * 11 + 5 - (r.key == DirLeft ? 1 : 0));
    EXPECT_EQ(rowSteps(w.mousnters[0]), 1 * 11 + 5);

    // The Mousnter compares its cell before its own step with Nibblot's cell as it is then:
    // Nibblot's of the tick before when the Mousnters come first, of this tick when Nibblot does.
    for (std::int32_t t = 1; t <= caught; ++t) {
      const std::size_t i = static_cast<std::size_t>(t);
      const Where& nibblotSeen = r.nibblotFirst ? w.nibblot[i] : w.nibblot[i - 1];
      ASSERT_EQ(sameCell(w.mousnters[i - 1], nibblotSeen), t == caught) << t;
    }
  }
}

TEST_F(ContactTest, AGameLevelRebuildsTheHuntMapEvery2500TicksAcrossRestarts) {
  // Nibblot's home on (1, 1), the Hunt Mousnter's on (30, 1), a loop through row 3.
  theLevelSet()[4].maze =
      mazeFromText({"################################", "#N                            M#",
                    "# ############################ #", "#              .               #"});
  theLevelSet()[4].counts = {0, 0, 1, 0};
  randomGenerator().Seed(11);
  GameLevel level(4);
  auto& w = static_cast<Watcher&>(*level.Add(std::make_unique<Watcher>(level, *level.item(0))));
  w.checkHuntMap = true;
  tickZero = machine.now();
  // The first attempt: Nibblot walks off right at 2000 and is caught; the second: it stands at
  // home; the third it gives up.
  keysAtTick(2000, {DirRight});
  std::vector<std::int16_t> results;
  std::vector<std::int32_t> restarts;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt == 1) keysAtTick(level.tick, {DirNone});
    if (attempt == 2) w.stopAt = 12600;
    removeKeyboard();
    installKeyboard();
    results.push_back(level.Run());
    restarts.push_back(level.tick);
  }
  EXPECT_EQ(results, (std::vector<std::int16_t>{RunCaught, RunCaught, RunQuit}));
  // The first restart falls between the builds of ticks 2500 and 5000.
  EXPECT_GT(restarts[0], 2500);
  EXPECT_LT(restarts[0], 5000);

  // At every tick the map is the fill toward Nibblot's cell at the last multiple of 2500 before
  // it, whatever restarts came in between.
  ASSERT_EQ(w.maps.size(), static_cast<std::size_t>(level.tick));
  DistanceMap expected;
  std::vector<CellPos> targets;
  for (std::int32_t t = 1; t < level.tick; ++t) {
    const std::size_t i = static_cast<std::size_t>(t);
    if ((t - 1) % 2500 == 0) {
      const Where& n = w.nibblot[i - 1];
      FloodFill(n.x, n.y, expected, *level.maze, MousnterPassable);
      targets.push_back({n.x, n.y});
    }
    ASSERT_EQ(w.maps[i], expected) << "tick " << t;
  }
  // Home at 0; walked off at 2500; home again from the restart on, but the map shows (4, 1)
  // until 5000.
  EXPECT_EQ(targets, (std::vector<CellPos>{{1, 1}, {4, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}));
}

}  // namespace
}  // namespace nib
