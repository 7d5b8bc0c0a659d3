// The level object and its run loop: the actor list and its limit, the slots, the maze scan, the
// result order, the three keys, the bonus timer and the hunt-map builds across restarts.
#include "world/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "screen/timing.h"
#include "world_fixture.h"

namespace nib {
namespace {

// Records TrySpawnBonus calls by tick.
class CountingLevel : public Level {
 public:
  using Level::Level;
  // Draws no random number and fills no slot. The shared generator then moves on just for the
  // timer's periods, which lets the timer test predict them from a copy.
  void TrySpawnBonus() override { spawnTicks.push_back(tick); }
  std::vector<std::int32_t> spawnTicks;
};

// A slot object that notes its steps and its destruction; it can empty its own slot, as a bonus
// item at the end of its life does.
class TestSlot : public SlotObject {
 public:
  TestSlot(std::vector<std::string>& into, std::string called)
      : log(into), name(std::move(called)) {}
  // Destruction is noted in the fixture's log, so a test can read from the order of names when a
  // slot let go of its object.
  ~TestSlot() override { log.push_back(name + " done"); }
  void Step() override {
    ++steps;
    // life starts at -1 and counts down away from 0, so an object without a set life stays; with
    // life 3 it goes on its third step. clearMe destroys this object, so no member may be touched
    // after the call.
    if (--life == 0 && clearMe) clearMe();
  }
  std::vector<std::string>& log;
  std::string name;
  int steps = 0;
  int life = -1;
  std::function<void()> clearMe;
};

class LevelTest : public WorldTest {
 protected:
  LevelTest() {
    maze = mazeFromText({
        "################################",
        "#N.....   .....................#",
        "#.###########################..#",
        "#..........M...................#",
    });
    // The level works on the fixture's own grid, not a copy: a test can assign or edit maze
    // afterwards. The homes and the food count are taken by ScanMaze, though, so they need a new
    // scan after such a change.
    level = std::make_unique<CountingLevel>(LevelCapacity, maze);
    level->ScanMaze();
  }
  // Ownership passes to the level, and the returned reference is good for as long as the level
  // lives. AddActor has to hand back the same pointer, so a refused actor fails the test here.
  TestActor& add(CellPos home, std::uint8_t dir, bool isNibblot = false) {
    auto a = std::make_unique<TestActor>(*level, home, dir);
    TestActor* raw = a.get();
    raw->destroyed = &log;
    // The count is read before the actor is listed, so the number is its place in the list: the
    // first is "actor 0".
    raw->name = "actor " + std::to_string(level->count);
    EXPECT_EQ(level->AddActor(std::move(a), isNibblot), raw);
    return *raw;
  }
  TestActor& addNibblot() { return add(level->nibblotHome, DirNone, true); }
  std::int16_t run() {
    // Puts tick 0 so far back that the level's present tick falls on the present time, at 1000
    // clock units a tick: at tick 9, tickZero is 9000 before now. Tests that script keys before
    // their first run set tickZero themselves, because keysAtTick needs it first.
    tickZero = machine.now() - static_cast<std::uint64_t>(level->tick) * 1000;
    return level->Run();
  }

  // The order of these members matters: level is declared last and so destroyed first, while the
  // grid it uses and the log its actors and slots write to still exist.
  MazeGrid maze;
  std::vector<std::string> log;
  std::unique_ptr<CountingLevel> level;
};

TEST_F(LevelTest, TheListHoldsOneActorLessThanItsCapacity) {
  for (int i = 0; i < 9; ++i) add(CellPos{1, 1}, DirNone);
  EXPECT_EQ(level->count, 9);
  // The list is full now. Asking for the extra actor as Nibblot too checks that a refusal leaves
  // the nibblot pointer unset.
  for (bool isNibblot : {false, true}) {
    auto extra = std::make_unique<TestActor>(*level, CellPos{1, 1}, DirNone);
    extra->destroyed = &log;
    extra->name = "refused";
    EXPECT_EQ(level->AddActor(std::move(extra), isNibblot), nullptr);
    EXPECT_EQ(level->count, 9);
    EXPECT_EQ(level->nibblot, nullptr);  // never an actor the level does not own
  }
  EXPECT_EQ(log, (std::vector<std::string>{"refused", "refused"}));  // not leaked
  EXPECT_EQ(level->AddActor(nullptr, true), nullptr);
  EXPECT_EQ(level->count, 9);

  // The smallest capacities: 0 and 1 list nobody, 2 lists one. Capacity 0 must not be taken as a
  // limit of -1.
  for (int cap : {0, 1, 2}) {
    Level small(cap, maze);
    int listed = 0;
    for (int i = 0; i < 3; ++i)
      if (small.Add(std::make_unique<TestActor>(small, CellPos{1, 1}, DirNone))) ++listed;
    EXPECT_EQ(listed, cap > 0 ? cap - 1 : 0) << cap;
  }
}

TEST_F(LevelTest, DoneEmptiesTheEffectThenTheBonusThenTheActorsInListOrder) {
  // Nibblot is listed first here and is therefore "actor 0"; it has no special place in the order
  // of destruction.
  addNibblot();
  add(CellPos{5, 3}, DirNone);
  add(CellPos{6, 3}, DirNone);
  level->SetBonusItem(std::make_unique<TestSlot>(log, "bonus"));
  level->SetScreenEffect(std::make_unique<TestSlot>(log, "effect"));
  level.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"effect done", "bonus done", "actor 0", "actor 1",
                                           "actor 2"}));
}

TEST_F(LevelTest, ASlotNeverHoldsTwoObjects) {
  using Setter = void (Level::*)(std::unique_ptr<SlotObject>);
  using Clearer = void (Level::*)();
  // Pointers to members let both slots go through the same steps, so they must keep the same
  // rules.
  struct Row {
    const char* what;
    Setter set;
    Clearer clear;
    std::unique_ptr<SlotObject> Level::*slot;
  } rows[] = {{"bonus", &Level::SetBonusItem, &Level::ClearBonusItem, &Level::bonusItem},
              {"effect", &Level::SetScreenEffect, &Level::ClearScreenEffect, &Level::screenEffect}};
  for (const Row& r : rows) {
    log.clear();
    auto first = std::make_unique<TestSlot>(log, "first");
    // Noted before the move empties first, to tell later which object the slot holds.
    SlotObject* held = first.get();
    ((*level).*r.set)(std::move(first));
    ((*level).*r.set)(std::make_unique<TestSlot>(log, "second"));
    EXPECT_EQ(log, std::vector<std::string>{"second done"}) << r.what;  // at once
    EXPECT_EQ(((*level).*r.slot).get(), held) << r.what;
    ((*level).*r.set)(nullptr);
    // Setting null is no way to empty a slot: the first object stays until the clear call.
    EXPECT_EQ(((*level).*r.slot).get(), held) << r.what;
    ((*level).*r.clear)();
    ((*level).*r.clear)();  // an empty slot: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"second done", "first done"})) << r.what;
    EXPECT_EQ(((*level).*r.slot).get(), nullptr) << r.what;
  }
}

TEST_F(LevelTest, ScanFindsTheLastHomeOfEachKindColumnByColumnAndCountsTheFood) {
  struct Row {
    const char* what;
    MazeGrid maze;
    CellPos nibblotHome, mousnterHome;
    // Crackers count as food: "#..o." gives 4 and "#  o" gives 1, so the second row expects 5.
    int food;
  } rows[] = {
      {"two of each: the later column wins, then the lower row",
       mazeFromText({"#N  M", "#   .", "#Mo", "#N"}),
       {1, 3},
       {4, 0},
       2},
      {"no homes", mazeFromText({"#..o.", "#  o"}), NoCell, NoCell, 5},
      {"nothing to eat", mazeFromText({"#N M +"}), {1, 0}, {3, 0}, 0},
  };
  for (Row& r : rows) {
    Level l(LevelCapacity, r.maze);
    l.ScanMaze();
    EXPECT_EQ(l.nibblotHome, r.nibblotHome) << r.what;
    EXPECT_EQ(l.mousnterHome, r.mousnterHome) << r.what;
    EXPECT_EQ(l.foodLeft, r.food) << r.what;
    // homeMap leads to the Mousnters' home, or has no target at all.
    DistanceMap expected;
    FloodFill(r.mousnterHome.x, r.mousnterHome.y, expected, r.maze, MousnterPassable);
    // homeMap is shared by all levels, so each scan must build it anew. The row without homes
    // follows one with a home and would show a map left over from it.
    EXPECT_EQ(homeMap(), expected) << r.what;
  }
}

TEST_F(LevelTest, DrawMazePaintsEveryCellWithItsTileOverTheBackground) {
  // Makes one pixel of the empty tile see-through: index 55 is column 5, row 5 of a tile ten
  // pixels wide. In cell (20, 10) that is screen pixel (205, 105), where the background gets its
  // mark.
  tileImages[tileForCode[TileNothing]][55] = 0;
  auto picture = std::make_shared<std::vector<std::uint8_t>>(BackgroundBytes, 0);
  (*picture)[(10 * 10 + 5) * 320 + 20 * 10 + 5] = 201;  // under cell (20, 10)
  currentBackground = picture;
  maze.at(20, 10) = TileNothing;
  level->DrawMaze();
  for (int x = 0; x < MazeColumns; ++x)
    for (int y = 0; y < MazeRows; ++y) {
      // Samples the top right pixel of each tile, away from the hole at (5, 5).
      EXPECT_EQ(pixel(x * 10 + 9, y * 10), tileColour(maze.at(x, y))) << x << "," << y;
    }
  EXPECT_EQ(pixel(205, 105), 201);
}

TEST_F(LevelTest, NothingToEatClearsTheLevelWithoutATickAfterTheActorsWentHome) {
  maze = mazeFromText({"#N  M"});
  // The constructor scanned the old grid. This scan moves Nibblot's home to (1, 0) and brings the
  // food count to 0.
  level->ScanMaze();
  TestActor& n = addNibblot();
  // Moved off its home so that the reset at the start of the run shows.
  n.x = 3;
  EXPECT_EQ(run(), RunCleared);
  EXPECT_EQ(level->tick, 0);
  EXPECT_EQ(n.resets, 1);
  EXPECT_EQ(n.x, 1);
  EXPECT_EQ(n.paints, 0);
  EXPECT_EQ(pixel(15, 5), SpriteColour);  // drawn at home
  EXPECT_TRUE(level->spawnTicks.empty());
  EXPECT_EQ(machine.now(), tickZero);  // no wait either
}

TEST_F(LevelTest, TheResultNamesTheFirstOfClearedQuitCaught) {
  struct Row {
    const char* what;
    bool eatAll, esc, caught;  // all on tick 5
    std::int16_t result;
  } rows[] = {
      {"caught", false, false, true, RunCaught},
      {"Esc", false, true, false, RunQuit},
      {"last food eaten", true, false, false, RunCleared},
      {"caught while eating the last food", true, false, true, RunCleared},
      {"caught with Esc held", false, true, true, RunQuit},
      {"all three", true, true, true, RunCleared},
  };
  // Static, so that the lambda below can read it without a capture.
  static bool eatAll;
  for (const Row& r : rows) {
    // A level keeps its tick and its actors after a run, so each row needs a new one to reach tick
    // 5 from 0.
    level = std::make_unique<CountingLevel>(LevelCapacity, maze);
    level->ScanMaze();
    installKeyboard();  // clears KeyState
    TestActor& mousnter = add(CellPos{11, 3}, DirNone);
    addNibblot();
    eatAll = r.eatAll;
    mousnter.onStep = [](TestActor& a) {
      if (a.level.tick == 5 && eatAll) a.level.foodLeft = 0;
    };
    if (r.caught) mousnter.catchAtTick = 5;
    tickZero = machine.now();
    if (r.esc) keysAtTick(5, {KeyEsc});
    EXPECT_EQ(level->Run(), r.result) << r.what;
    // The result is decided at the end of tick 5, after the tick has been counted, so the level
    // stands at 6.
    EXPECT_EQ(level->tick, 6) << r.what;
    EXPECT_EQ(machine.now(), tickZero + 6000) << r.what;  // 1 ms a tick
  }
}

TEST_F(LevelTest, ActorsThenBonusThenEffectStepInThatOrderEveryTick) {
  static std::vector<std::string>* order;
  order = &log;
  TestActor& a = add(CellPos{2, 1}, DirNone);
  TestActor& n = addNibblot();
  a.onStep = [](TestActor&) { order->push_back("actor"); };
  n.onStep = [](TestActor&) { order->push_back("nibblot"); };
  struct Recording : SlotObject {
    const char* name;
    explicit Recording(const char* n) : name(n) {}
    void Step() override { order->push_back(name); }
  };
  level->SetBonusItem(std::make_unique<Recording>("bonus"));
  level->SetScreenEffect(std::make_unique<Recording>("effect"));
  n.catchAtTick = -1;
  // The first actor in the list makes the catch, yet Nibblot, the bonus and the effect still step
  // in tick 1. The result waits for the end of the tick, which gives two full rounds in the log.
  a.catchAtTick = 1;
  EXPECT_EQ(run(), RunCaught);
  EXPECT_EQ(log, (std::vector<std::string>{"actor", "nibblot", "bonus", "effect", "actor",
                                           "nibblot", "bonus", "effect"}));
}

TEST_F(LevelTest, ASlotObjectMayEmptyItsOwnSlotDuringItsStep) {
  addNibblot();
  auto bonus = std::make_unique<TestSlot>(log, "bonus");
  bonus->life = 3;
  bonus->clearMe = [this] { level->ClearBonusItem(); };
  auto effect = std::make_unique<TestSlot>(log, "effect");
  // Steps on ticks 0 and 1 use up the effect's life; the bonus lasts through tick 2. Hence the
  // effect is first in the log.
  effect->life = 2;
  effect->clearMe = [this] { level->ClearScreenEffect(); };
  level->SetBonusItem(std::move(bonus));
  level->SetScreenEffect(std::move(effect));
  tickZero = machine.now();
  // Leaves several ticks with both slots empty, which the loop must pass over.
  keysAtTick(9, {KeyEsc});
  EXPECT_EQ(level->Run(), RunQuit);
  EXPECT_EQ(log, (std::vector<std::string>{"effect done", "bonus done"}));
  EXPECT_EQ(level->bonusItem, nullptr);
  EXPECT_EQ(level->screenEffect, nullptr);
}

TEST_F(LevelTest, F12EndsTheLevelAfterTheRestOfTheTickWithFoodLeft) {
  TestActor& n = addNibblot();
  tickZero = machine.now();
  keysAtTick(2, {KeyF12});
  EXPECT_EQ(level->Run(), RunCleared);
  EXPECT_EQ(level->tick, 3);
  EXPECT_EQ(n.thinks, 3);  // stepped in the F12 tick too
  EXPECT_NE(std::find(maze.cells.begin(), maze.cells.end(), TileFood), maze.cells.end());
}

TEST_F(LevelTest, PCallsThePauseHookOnEveryTickUntilTheNextKeyEvent) {
  static int pauses;
  pauses = 0;
  Level plain(LevelCapacity, maze);
  plain.ScanMaze();
  plain.AddActor(std::make_unique<TestActor>(plain, plain.nibblotHome, DirNone), true);
  tickZero = machine.now();
  keysAtTick(3, {KeyP});
  keysAtTick(5, {KeyP | 0x80});  // released: matches no key
  keysAtTick(8, {KeyEsc});
  EXPECT_EQ(plain.Run(), RunQuit);  // the default hook does nothing
  PauseHook = [] { ++pauses; };
  // Esc on tick 8 left the level at tick 9, and the second run goes on from there. Tick 13 is thus
  // its fifth tick.
  tickZero = machine.now() - static_cast<std::uint64_t>(plain.tick) * 1000;
  installKeyboard();  // Esc no longer held
  keysAtTick(13, {KeyP});
  keysAtTick(15, {KeyP | 0x80});
  keysAtTick(17, {KeyEsc});
  EXPECT_EQ(plain.Run(), RunQuit);
  EXPECT_EQ(pauses, 2);  // ticks 13 and 14
}

TEST_F(LevelTest, F11RollsOnEveryTickUntilTheNextKeyEventSlotTakenOrNot) {
  addNibblot();
  // No life is set, so this object holds the slot for the whole run.
  level->SetBonusItem(std::make_unique<TestSlot>(log, "lying"));
  tickZero = machine.now();
  // The press remains the latest key event until the release on tick 7, which gives rolls on ticks
  // 4, 5 and 6.
  keysAtTick(4, {KeyF11});
  keysAtTick(7, {KeyF11 | 0x80});
  keysAtTick(9, {KeyEsc});
  EXPECT_EQ(level->Run(), RunQuit);
  // The timer's roll on tick 0 is skipped while the slot is taken; F11 rolls regardless.
  EXPECT_EQ(level->spawnTicks, (std::vector<std::int32_t>{4, 5, 6}));
}

TEST_F(LevelTest, TheBonusTimerRollsOnTheFirstTickAndThenAfterEachDrawnPeriod) {
  randomGenerator().Seed(20240611);
  // Same seed, same sequence: the copy foretells the periods as long as it draws in the same order
  // as the level.
  RandomGenerator copy(20240611);
  const int first = copy.Next(2000) + 10000;
  const int second = copy.Next(2000) + 10000;
  TestActor& n = addNibblot();
  n.catchAtTick = 4000;  // a restart between the rolls: the timer runs on
  EXPECT_EQ(run(), RunCaught);
  keysAtTick(first + second + 5, {KeyEsc});
  EXPECT_EQ(level->Run(), RunQuit);
  EXPECT_EQ(level->spawnTicks, (std::vector<std::int32_t>{0, first, first + second}));
  // The third period is drawn on tick first + second and counted down in that same tick. With the
  // five ticks up to Esc that makes 6.
  EXPECT_EQ(level->bonusCountdown, copy.Next(2000) + 10000 - 6);
  EXPECT_GE(first, 10000);
  EXPECT_LT(first, 12000);

  // A taken slot skips the roll, but the period is drawn all the same.
  CountingLevel other(LevelCapacity, maze);
  other.ScanMaze();
  other.AddActor(std::make_unique<TestActor>(other, other.nibblotHome, DirNone), true);
  other.SetBonusItem(std::make_unique<TestSlot>(log, "lying"));
  randomGenerator().Seed(7);
  RandomGenerator again(7);
  tickZero = machine.now();
  installKeyboard();
  // Esc on tick 0 keeps the run to a single tick, so the countdown below is the drawn period less
  // 1.
  keysAtTick(0, {KeyEsc});
  EXPECT_EQ(other.Run(), RunQuit);
  EXPECT_TRUE(other.spawnTicks.empty());
  EXPECT_EQ(other.bonusCountdown, again.Next(2000) + 10000 - 1);
}

TEST_F(LevelTest, TheHuntMapIsBuiltEvery2500TicksCountedAcrossRestarts) {
  // A probe listed first sees, at each tick, whether the previous tick built the map.
  struct Build {
    std::int32_t tick;
    CellPos target;
  };
  static std::vector<Build> builds;
  builds.clear();
  TestActor& probe = add(CellPos{11, 3}, DirNone);
  TestActor& n = add(CellPos{1, 3}, DirRight, true);
  n.movePeriod = 100;  // a cell every 1,100 ticks along row 3
  probe.onStep = [](TestActor& self) {
    DistanceMap& map = huntMap();
    // 4321 is a mark the probe leaves in the map. If the first value has changed, the map was
    // built since the probe's last step; the target is the cell with distance 1.
    if (map.values[0] != 4321) {
      for (int x = 0; x < MazeColumns; ++x)
        for (int y = 0; y < MazeRows; ++y)
          if (map.at(x, y) == 1) {
            builds.push_back({self.level.tick - 1,
                              CellPos{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}});
          }
    }
    map.values.fill(4321);
  };
  huntMap().values.fill(4321);
  n.catchAtTick = 1200;
  EXPECT_EQ(run(), RunCaught);
  n.catchAtTick = 3000;  // this run starts again at Nibblot's home
  EXPECT_EQ(level->Run(), RunCaught);
  // The probe sees a build one tick late, so the run must last through tick 5001 to note the one
  // of tick 5000.
  keysAtTick(5001, {KeyEsc});
  EXPECT_EQ(level->Run(), RunQuit);
  ASSERT_EQ(builds.size(), 3u);
  EXPECT_EQ(builds[0].tick, 0);
  EXPECT_EQ(builds[0].target, (CellPos{1, 3}));
  EXPECT_EQ(builds[1].tick, 2500);
  // A cell is 11 steps wide, offsets -5 to +5. From the centre of (1, 3), step 6 enters (2, 3) and
  // step 17 enters (3, 3), so 13 steps end in column 2 and 20 in column 3.
  EXPECT_EQ(builds[1].target, (CellPos{2, 3}));  // from home at tick 1201: 13 steps on
  EXPECT_EQ(builds[2].tick, 5000);
  EXPECT_EQ(builds[2].target, (CellPos{3, 3}));  // from home at tick 3001: 20 steps on
  // A real build toward Nibblot's cell through the Mousnters' cells.
  DistanceMap expected;
  FloodFill(1, 3, expected, maze, MousnterPassable);
  // Esc is still held from the last run and would turn the result into RunQuit, which comes before
  // RunCaught.
  KeyState[KeyEsc] = 0;
  // A multiple of 2500 makes this a build tick, and the catch on it ends the run there, with
  // Nibblot still in its home cell (1, 3).
  level->tick = 7500;
  probe.onStep = nullptr;
  n.catchAtTick = 7500;
  EXPECT_EQ(level->Run(), RunCaught);
  EXPECT_EQ(huntMap(), expected);
}

TEST_F(LevelTest, ALevelWithoutNibblotRunsUntilEscAndBuildsNoHuntMap) {
  add(CellPos{11, 3}, DirRight);
  // Tick 0 would be a build tick if Nibblot were listed, so a surviving 9 shows that the build was
  // left out.
  huntMap().values.fill(9);
  tickZero = machine.now();
  keysAtTick(3, {KeyEsc});
  EXPECT_EQ(level->Run(), RunQuit);
  EXPECT_EQ(huntMap().values[0], 9);
}

TEST_F(LevelTest, PowerPaceAllReachesEveryListedActorInOrder) {
  static std::vector<int>* seen;
  std::vector<int> order;
  seen = &order;
  struct Pacer : TestActor {
    int id;
    Pacer(Level& l, int i) : TestActor(l, CellPos{1, 1}, DirNone), id(i) {}
    // The sign records on or off. The ids start at 1 because 0 would look the same either way.
    void PowerPace(bool on) override { seen->push_back(on ? id : -id); }
  };
  for (int i = 1; i <= 3; ++i) level->Add(std::make_unique<Pacer>(*level, i));
  level->PowerPaceAll(false);
  level->PowerPaceAll(true);
  EXPECT_EQ(order, (std::vector<int>{-1, -2, -3, 1, 2, 3}));
}

TEST(RandomGenerator, OneStepADrawScaledIntoTheRange) {
  // The step by hand: seed * 134775813 + 1, then the high half of seed * n.
  std::uint32_t seed = 12345;
  RandomGenerator g(seed);
  for (std::uint16_t n : std::initializer_list<std::uint16_t>{1, 2, 10, 2000, 65535, 0}) {
    // The 32-bit product wraps: 12345 becomes 1655067934 on the first draw.
    seed = seed * 134775813u + 1u;
    // The seed is below 2^32, so the high half of the 64-bit product is below n. With n = 0 the
    // result is 0, but the seed still takes its step.
    EXPECT_EQ(g.Next(n), static_cast<std::uint16_t>((std::uint64_t{seed} * n) >> 32)) << n;
    EXPECT_EQ(g.SeedValue(), seed);
  }
  // Every value of a small range comes out, none beyond it.
  std::vector<int> seen(10);
  // at() throws on an index past 9, so a draw out of range fails the test. About 100 hits are
  // expected for each value; 50 leaves wide room.
  for (int i = 0; i < 1000; ++i) ++seen.at(g.Next(10));
  for (int hits : seen) EXPECT_GT(hits, 50);
  // The program's generator is the one the caller seeds.
  randomGenerator().Seed(99);
  RandomGenerator same(99);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(random(30), same.Next(30));
  // This test runs without the fixture and has reseeded the generator that the whole program
  // shares.
  resetRandom();
}

}  // namespace
}  // namespace nib
