// Power mode in whole runs of a game level with real Mousnters: the Chase one runs away, the Hunt
// one comes on and is eaten, its eyes walk home and wait there until power mode is over.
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

struct ActorSnap {
  std::int16_t x, y, subX, subY;
  std::uint8_t direction, bits;
  std::int16_t movePeriod;
};

struct TickSnap {
  std::int32_t tick;
  std::vector<ActorSnap> actors;  // in list order, Nibblot last
  std::uint16_t powerTimer;
};

// Listed after Nibblot: notes every actor at the end of each tick's actor steps.
class Recorder : public TestActor {
 public:
  explicit Recorder(Level& owner) : TestActor(owner, CellPos{0, 19}, DirNone) {}
  void Step() override {
    TickSnap s{level.tick, {}, static_cast<const Nibblot&>(*level.nibblot).powerTimer};
    for (int i = 0; i < level.count; ++i) {
      const Actor& a = *level.item(i);
      if (&a == this) continue;
      s.actors.push_back({a.x, a.y, a.subX, a.subY, a.direction, a.stateBits, a.movePeriod});
    }
    snaps.push_back(std::move(s));
    if (level.tick == stopAt) KeyState[KeyEsc] = 1;
    Advance();
  }
  std::vector<TickSnap> snaps;
  std::int32_t stopAt = -1;
};

class PowerRunTest : public WorldTest {
 protected:
  GameLevel& build(std::initializer_list<const char*> rows, int normal, int chase, int hunt) {
    LevelRecord& record = theLevelSet()[0];
    record.maze = mazeFromText(rows);
    record.counts = {static_cast<std::uint8_t>(normal), static_cast<std::uint8_t>(chase),
                     static_cast<std::uint8_t>(hunt), 0};
    level = std::make_unique<GameLevel>(0);
    recorder = static_cast<Recorder*>(level->Add(std::make_unique<Recorder>(*level)));
    tickZero = machine.now();
    return *level;
  }

  std::unique_ptr<GameLevel> level;
  Recorder* recorder = nullptr;
};

constexpr std::size_t Chase = 0, Hunt = 1, Player = 2;  // places in the list of these levels

TEST_F(PowerRunTest, TheChaseFleesTheHuntIsEatenAndItsEyesWaitByTheHomeUntilPowerEnds) {
  // Two Crackers left of Nibblot's home: one at the start, one eaten while the eyes walk home, so
  // that power mode outlasts their walk.
  build({"################################", "#   M....................ooN   #",
         "################################"},
        0, 1, 1);
  randomGenerator().Seed(5);
  keysAtTick(0, {DirLeft});
  keysAtTick(163, {DirNone});  // stands on the first Cracker's cell (26, 1)
  keysAtTick(7000, {DirLeft});
  keysAtTick(7157, {DirNone});  // and then on the second's (25, 1)
  recorder->stopAt = 17000;
  ASSERT_EQ(level->Run(), RunQuit);
  const std::vector<TickSnap>& s = recorder->snaps;
  auto at = [&s](std::int32_t tick, std::size_t who) -> const ActorSnap& {
    return s.at(static_cast<std::size_t>(tick)).actors.at(who);
  };
  constexpr std::int32_t FirstCracker = 161, Eaten = 4936, SecondCracker = 7156;
  constexpr std::int32_t PowerOff = SecondCracker + 9000;

  // Power mode: Nibblot one tick faster, both Mousnters four slower, once only.
  EXPECT_EQ(at(FirstCracker - 1, Chase).movePeriod + 4, at(FirstCracker, Chase).movePeriod);
  EXPECT_EQ(at(FirstCracker - 1, Hunt).movePeriod + 4, at(FirstCracker, Hunt).movePeriod);
  EXPECT_EQ(at(FirstCracker, Player).movePeriod, 15);
  EXPECT_EQ(s[FirstCracker].powerTimer, 9000);
  EXPECT_EQ(s[SecondCracker].powerTimer, 9000);
  EXPECT_EQ(at(SecondCracker, Chase).movePeriod, at(FirstCracker, Chase).movePeriod);
  EXPECT_EQ(at(SecondCracker, Player).movePeriod, 15);

  // The Chase Mousnter comes up to the edge of its sight, twelve columns off, and turns away
  // there, again and again, for as long as power lasts.
  int turnsAway = 0;
  for (std::int32_t t = FirstCracker; t < PowerOff; ++t) {
    const ActorSnap& c = at(t, Chase);
    ASSERT_LE(c.x, at(t, Player).x - 12) << "tick " << t;
    if (c.direction == DirLeft && at(t - 1, Chase).direction == DirRight) ++turnsAway;
  }
  EXPECT_GE(turnsAway, 2);

  // The Hunt Mousnter comes on regardless and is eaten on the tick after it enters Nibblot's
  // cell; that Nibblot has more than 2000 ticks left gives it 500 more.
  EXPECT_EQ(at(Eaten - 1, Hunt).x, 26);
  EXPECT_FALSE(at(Eaten - 1, Hunt).bits & Actor::Caught);
  EXPECT_TRUE(at(Eaten, Hunt).bits & Actor::Caught);
  EXPECT_EQ(s[Eaten].powerTimer, s[Eaten - 1].powerTimer + 500 - 1);
  EXPECT_GT(s[Eaten - 1].powerTimer, 2000);
  EXPECT_EQ(at(Eaten, Player).bits, Actor::Powered);  // AteMousnter set and cleared again
  for (const TickSnap& t : s) ASSERT_FALSE(t.actors[Player].bits & Actor::Caught) << t.tick;

  // The eyes walk left to the home (4, 1) without turning, then shuttle beside it until power
  // mode is over, and are a Hunt Mousnter again the first time they stand on it after that.
  std::int32_t home = -1;
  for (std::int32_t t = Eaten + 200; t < PowerOff && home < 0; ++t) {
    ASSERT_EQ(at(t, Hunt).direction, DirLeft) << t;
    if (at(t, Hunt).x == 4 && at(t, Hunt).subX == 0) home = t;
  }
  ASSERT_GT(home, 0) << "home before power ran out";
  bool left = false, right = false;
  for (std::int32_t t = home; t < PowerOff; ++t) {
    const ActorSnap& h = at(t, Hunt);
    ASSERT_TRUE(h.bits & Actor::Caught) << t;
    ASSERT_GE(h.x, 3) << t;
    ASSERT_LE(h.x, 5) << t;
    left |= h.x == 3;
    right |= h.x == 5;
  }
  EXPECT_TRUE(left && right);
  EXPECT_EQ(s[PowerOff].powerTimer, 0);
  EXPECT_EQ(at(PowerOff, Chase).movePeriod, at(FirstCracker - 1, Chase).movePeriod);
  EXPECT_EQ(at(PowerOff, Hunt).movePeriod, at(FirstCracker - 1, Hunt).movePeriod);
  EXPECT_EQ(at(PowerOff, Player).movePeriod, 16);
  std::int32_t restored = -1;
  for (std::int32_t t = PowerOff; t < 17000 && restored < 0; ++t)
    if (!(at(t, Hunt).bits & Actor::Caught)) restored = t;
  ASSERT_GT(restored, 0);
  EXPECT_EQ(at(restored, Hunt).x, 4);
  EXPECT_EQ(at(restored, Hunt).subX, 0);
  EXPECT_EQ(at(restored + 1, Hunt).direction, DirRight) << "off toward Nibblot again";
}

TEST_F(PowerRunTest, AMousnterEatenWithTwoThousandTicksOrFewerLeftAddsNoTime) {
  // A long way round for the Hunt Mousnter: along row 3, up column 1, along row 1 to Nibblot.
  build({"################################", "#                           oN #",
         "# ##############################", "#                             M#",
         "################################", "##.#"},
        0, 0, 1);
  randomGenerator().Seed(5);
  keysAtTick(5500, {DirLeft});
  keysAtTick(5500 + 167, {DirNone});
  recorder->stopAt = 15000;
  ASSERT_EQ(level->Run(), RunQuit);
  const std::vector<TickSnap>& s = recorder->snaps;
  constexpr std::int32_t Cracker = 5665, Eaten = 13364;
  constexpr std::size_t HuntHere = 0, PlayerHere = 1;
  EXPECT_EQ(s[Cracker].powerTimer, 9000);
  EXPECT_FALSE(s[Eaten - 1].actors[HuntHere].bits & Actor::Caught);
  EXPECT_TRUE(s[Eaten].actors[HuntHere].bits & Actor::Caught);
  EXPECT_LE(s[Eaten - 1].powerTimer, 2000);
  EXPECT_EQ(s[Eaten].powerTimer, s[Eaten - 1].powerTimer - 1);
  // The bit stays set when no time is added.
  EXPECT_EQ(s[Eaten].actors[PlayerHere].bits, Actor::Powered | Actor::AteMousnter);
  EXPECT_EQ(s[Cracker + 8999].powerTimer, 1);
  EXPECT_EQ(s[Cracker + 9000].powerTimer, 0);
  EXPECT_EQ(s[Cracker + 9000].actors[PlayerHere].bits, Actor::AteMousnter);
}

}  // namespace
}  // namespace nib
