// Nibblot on small text mazes: the steering table and turns at centres, eating, the end of the
// level, power mode's timer, speeds, colours and tunes, and the sounds, heard on the headless
// machine.
#include "world/nibblot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "host/audio_mixer.h"
#include "screen/timing.h"
#include "world/bonus.h"
#include "world_fixture.h"

namespace nib {
namespace {

struct Snap {
  std::int32_t tick;
  std::int16_t x, y, subX, subY;
  std::uint8_t direction;
  std::uint16_t powerTimer;
  std::int16_t movePeriod;
  std::uint8_t bits;
  std::int16_t foodLeft;
};

// Listed after Nibblot: notes Nibblot's state at the end of each tick's actor steps, runs the
// test's actions by tick, and stands still on a wall cell.
class Probe : public TestActor {
 public:
  explicit Probe(Level& owner) : TestActor(owner, CellPos{0, 19}, DirNone) {}
  void Step() override {
    const auto& n = static_cast<const Nibblot&>(*level.nibblot);
    snaps.push_back({level.tick, n.x, n.y, n.subX, n.subY, n.direction, n.powerTimer, n.movePeriod,
                     n.stateBits, level.foodLeft});
    if (auto it = at.find(level.tick); it != at.end()) it->second();
    if (level.tick == stopAt) KeyState[KeyEsc] = 1;
    Advance();
  }
  const Snap& snapAt(std::int32_t tick) const { return snaps.at(static_cast<std::size_t>(tick)); }

  std::vector<Snap> snaps;  // one a tick from tick 0, for a probe listed before the first run
  std::map<std::int32_t, std::function<void()>> at;
  std::int32_t stopAt = -1;
};

// Sounds a test can tell apart by ear: 0 and 1 hold one level each; 2 rises one step a sample,
// half a step a sample, so that a sound started anew every millisecond never climbs far.
constexpr std::uint8_t CaughtLevel = 20;
constexpr std::uint8_t CrackerLevel = 40;
constexpr std::uint16_t SoundRate = 8000;  // exactly 8,000 Hz on the card

SoundRecord soundOf(std::vector<std::uint8_t> samples) {
  SoundRecord r;
  r.rate = SoundRate;
  r.length = static_cast<std::uint32_t>(samples.size());
  r.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(samples));
  return r;
}

class NibblotTest : public WorldTest {
 protected:
  void build(std::initializer_list<const char*> rows) {
    maze = mazeFromText(rows);
    level = std::make_unique<Level>(LevelCapacity, maze);
    level->ScanMaze();
  }
  Nibblot& addNibblot() {
    return static_cast<Nibblot&>(*level->AddActor(std::make_unique<Nibblot>(*level), true));
  }
  Probe& addProbe() { return static_cast<Probe&>(*level->Add(std::make_unique<Probe>(*level))); }
  TestActor& addActor(CellPos home) {
    return static_cast<TestActor&>(*level->Add(std::make_unique<TestActor>(*level, home, DirNone)));
  }
  std::int16_t run() {
    tickZero = machine.now() - static_cast<std::uint64_t>(level->tick) * 1000;
    return level->Run();
  }
  // A key event now, as the keyboard handler sees it.
  void press(std::uint8_t code) {
    backend.scheduleBytes(machine.now() + 1, {code});
    delay(1);
  }
  void loadSounds() {
    soundTable = std::make_unique<SoundTable>();
    (*soundTable)[SoundCaught] = soundOf(std::vector<std::uint8_t>(8000, 128 + CaughtLevel));
    (*soundTable)[SoundCracker] = soundOf(std::vector<std::uint8_t>(8000, 128 + CrackerLevel));
    std::vector<std::uint8_t> ramp(8000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
      ramp[i] = static_cast<std::uint8_t>(128 + std::min<std::size_t>(i / 2, 100));
    (*soundTable)[SoundDoor] = soundOf(ramp);
  }
  // The loudest captured sample heard during run-loop tick `tick` (its 1 ms wait).
  int loudestInTick(std::int32_t tick) const {
    const auto& all = backend.capturedAudio();
    const std::uint64_t from = (tickZero + static_cast<std::uint64_t>(tick) * 1000 - audioZero) *
                               AudioMixer::OutputRate / 1000000;
    int most = 0;
    for (std::uint64_t i = from; i < from + 48 && i < all.size(); ++i)
      most = std::max(most, std::abs(int{all[i]}));
    return most;
  }
  void listen() {
    audioZero = machine.now();
    backend.captureAudio();
  }

  MazeGrid maze;
  std::unique_ptr<Level> level;
  std::uint64_t audioZero = 0;
};

TEST_F(NibblotTest, StartsOnItsHomeStandingWithItsOwnPassableCells) {
  build({"#####", "#  N ", "#####"});
  Nibblot& n = addNibblot();
  EXPECT_EQ((CellPos{n.x, n.y}), (CellPos{3, 1}));
  EXPECT_EQ(n.direction, DirNone);
  EXPECT_EQ(n.movePeriod, 16);
  EXPECT_EQ(n.powerTimer, 0);
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(n.passable.contains(static_cast<TileCode>(code)),
              NibblotPassable.contains(static_cast<TileCode>(code)));
  // The pictures: 4 per heading from entry 4, standing uses the right-facing ones.
  struct Row {
    std::uint8_t direction;
    int frame;
    int entry;
  } rows[] = {{DirUp, 0, 4},     {DirUp, 3, 7},    {DirDown, 1, 9},
              {DirRight, 2, 14}, {DirNone, 0, 12}, {DirLeft, 3, 19}};
  for (const Row& r : rows)
    EXPECT_EQ(&n.SpriteFor(Actor::DirIndex(r.direction), r.frame), &tileImages[r.entry])
        << int{r.direction} << " " << r.frame;
}

TEST_F(NibblotTest, TheLastKeyEventPressOrReleaseIsTheRequestWhereverItIsOpen) {
  // Nibblot centred on (2, 2), open all round; (2, 1) above is a wall in the blocked rows.
  struct Row {
    const char* what;
    std::uint8_t code;
    const char* above;  // row 1
    std::uint8_t before, after;
  } rows[] = {
      {"cursor up", 72, "#   ", DirRight, DirUp},
      {"W", 17, "#   ", DirRight, DirUp},
      {"W released", 17 | 0x80, "#   ", DirRight, DirUp},
      {"cursor down", 80, "#   ", DirRight, DirDown},
      {"X released", 45 | 0x80, "#   ", DirUp, DirDown},
      {"cursor left", 75, "#   ", DirRight, DirLeft},
      {"A", 30, "#   ", DirRight, DirLeft},
      {"cursor right", 77, "#   ", DirLeft, DirRight},
      {"D", 32, "#   ", DirLeft, DirRight},
      {"Space stops", 57, "#   ", DirLeft, DirNone},
      {"Space released", 57 | 0x80, "#   ", DirUp, DirNone},
      {"Enter changes nothing", 28, "#   ", DirLeft, DirLeft},
      {"F11 changes nothing", 87, "#   ", DirUp, DirUp},
      {"up into a wall", 72, "# # ", DirRight, DirRight},
      {"up into a Mousnter door", 72, "# m ", DirLeft, DirLeft},
      {"up into a black hole", 72, "# h ", DirLeft, DirLeft},
      {"up into the Mousnters' home", 72, "# M ", DirLeft, DirLeft},
      {"up through Nibblot's door", 72, "# n ", DirLeft, DirUp},
      {"up through a door for both", 72, "# b ", DirLeft, DirUp},
      {"up onto a bonus", 72, "# + ", DirLeft, DirUp},
  };
  for (const Row& r : rows) {
    build({"####", r.above, "# N ", "#   "});
    Nibblot& n = addNibblot();
    n.direction = r.before;
    press(r.code);
    n.Think();
    EXPECT_EQ(n.direction, r.after) << r.what;
  }
  // Up on row 0 leaves the grid, whatever lies on row 19.
  build({"# N ", "####"});
  Nibblot& n = addNibblot();
  press(72);
  n.Think();
  EXPECT_EQ(n.direction, DirUp);
}

TEST_F(NibblotTest, TurnsOnlyAtCentresAndTakesAnEarlyTurnAtTheFirstOpenCentre) {
  // Right along row 1; the first way down is at column 4.
  build({"#.####", "#N   #", "#### #", "#### #", "######"});
  addNibblot();
  Probe& p = addProbe();
  tickZero = machine.now();
  keysAtTick(0, {DirRight});
  keysAtTick(20, {DirDown});  // between cells 1 and 2, with no way down before column 4
  keysAtTick(20 + 1, {DirDown | 0x80});
  p.stopAt = 176 * 3 + 176 + 100;  // well down column 4
  EXPECT_EQ(run(), RunQuit);
  Snap before{};  // where Think ran: the end of the tick before
  before.direction = DirNone;
  for (const Snap& s : p.snaps) {
    if (s.direction != before.direction) {
      EXPECT_TRUE(before.subX == 0 && before.subY == 0) << "turned off-centre at tick " << s.tick;
    }
    before = s;
    if (s.direction == DirDown) {
      EXPECT_EQ(s.x, 4) << s.tick;
    }
    if (s.x < 4) {
      EXPECT_EQ(s.direction, DirRight) << s.tick;
    }
  }
  EXPECT_EQ(p.snaps.back().direction, DirDown);
  EXPECT_EQ(p.snaps.back().x, 4);
  EXPECT_GT(p.snaps.back().y, 1);
  // Three cells of 176 ticks: the turn is taken in the tick after the last step into (4, 1).
  EXPECT_EQ(p.snapAt(3 * 176 - 16).direction, DirRight);
  EXPECT_EQ(p.snapAt(3 * 176 - 16 + 1).direction, DirDown);
}

TEST_F(NibblotTest, AReversalOrSpaceWaitsForTheNextCentre) {
  struct Row {
    const char* what;
    std::uint8_t key;
    std::uint8_t heading;  // from the centre reached
  } rows[] = {{"reversal", DirLeft, DirLeft}, {"Space", DirNone, DirNone}};
  for (const Row& r : rows) {
    build({"#.#####", "#N    #", "#######"});
    installKeyboard();
    Nibblot& n = addNibblot();
    Probe& p = addProbe();
    tickZero = machine.now();
    keysAtTick(0, {DirRight});
    keysAtTick(176 + 40, {r.key});  // subX 3 of the way to (3, 1)
    p.stopAt = 2 * 176 + 50;
    EXPECT_EQ(run(), RunQuit) << r.what;
    for (std::int32_t t = 176 + 40; t < 2 * 176 - 16 + 1; ++t)
      ASSERT_EQ(p.snapAt(t).direction, DirRight) << r.what << " at tick " << t;
    const Snap& centre = p.snapAt(2 * 176 - 16 + 1);
    EXPECT_EQ(centre.x, 3) << r.what;
    EXPECT_EQ(centre.direction, r.heading) << r.what;
    (void)n;
  }
}

TEST_F(NibblotTest, EatsEachCellOnceTakesTheBonusUncountedAndClearsOnTheLastFood) {
  build({"#########", "#N.+. ..#", "#########"});
  EXPECT_EQ(level->foodLeft, 4);
  addNibblot();
  Probe& p = addProbe();
  tickZero = machine.now();
  keysAtTick(0, {DirRight});
  keysAtTick(176 * 3 - 15, {DirNone});  // stops on the Food at (4, 1) as it eats it
  keysAtTick(176 * 3 + 400, {DirRight});
  EXPECT_EQ(run(), RunCleared);
  EXPECT_EQ(p.snapAt(176 - 16).foodLeft, 4);  // centred on (2, 1); eaten in the next Think
  EXPECT_EQ(p.snapAt(176 - 15).foodLeft, 3);
  EXPECT_EQ(p.snapAt(176 * 3 - 15).foodLeft, 2);
  EXPECT_EQ(p.snapAt(176 * 3 + 399).foodLeft, 2);  // 400 ticks standing on the eaten cell
  EXPECT_EQ(p.snapAt(176 * 3 + 399).x, 4);
  EXPECT_EQ(p.snaps.back().tick, 176 * 3 + 400 + 176 * 3 - 15);
  EXPECT_EQ(p.snaps.back().foodLeft, 0);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(maze.at(x, 1), x == 1 ? TileNibblotHome : TileNothing);
}

TEST_F(NibblotTest, AfterACatchItStandsOnItsHomeUntilAKeySteersIt) {
  build({"#.####", "#N   #", "######"});
  installKeyboard();
  Nibblot& n = addNibblot();
  Probe& p = addProbe();
  tickZero = machine.now();
  keysAtTick(0, {DirRight});
  p.at[200] = [&n] { n.Signal(Actor::Caught, true); };
  ASSERT_EQ(run(), RunCaught);
  ASSERT_GT(n.x, 1) << "it had left its home";
  // A key that steers nowhere, as the next attempt starts after the catch.
  press(0x2E);
  p.stopAt = level->tick + 400;
  EXPECT_EQ(run(), RunQuit);
  EXPECT_EQ((CellPos{n.x, n.y}), (CellPos{1, 1}));
  EXPECT_EQ(n.direction, DirNone);
}

TEST_F(NibblotTest, TheLastFoodClearsTheLevelEvenInTheTickNibblotIsCaught) {
  struct Row {
    const char* what;
    bool catcherFirst;  // listed before Nibblot, as the game lists its Mousnters
    std::int32_t catchTick;
    std::int16_t result;
  } rows[] = {
      {"caught earlier in the same tick", true, 176 - 15, RunCleared},
      {"caught later in the same tick", false, 176 - 15, RunCleared},
      {"caught the tick before", true, 176 - 16, RunCaught},
  };
  for (const Row& r : rows) {
    build({"####", "#No#", "####"});
    installKeyboard();
    TestActor* catcher = nullptr;
    if (r.catcherFirst) catcher = &addActor(CellPos{0, 0});
    addNibblot();
    if (!r.catcherFirst) catcher = &addActor(CellPos{0, 0});
    catcher->catchAtTick = r.catchTick;
    tickZero = machine.now();
    keysAtTick(0, {DirRight});
    EXPECT_EQ(level->Run(), r.result) << r.what;
    EXPECT_EQ(level->tick, r.catchTick + 1) << r.what;
  }
}

// Power mode on a corridor: a Cracker one cell right of home, Food out of reach behind a wall.
class PowerTest : public NibblotTest {
 protected:
  void start(std::initializer_list<const char*> rows) {
    build(rows);
    mousnter = &addActor(CellPos{0, 0});
    n = &addNibblot();
    p = &addProbe();
    tickZero = machine.now();
    keysAtTick(0, {DirRight});
  }
  // The first tick with that much food left.
  std::int32_t tickWithFood(std::int16_t food) const {
    for (const Snap& s : p->snaps)
      if (s.foodLeft == food) return s.tick;
    return -1;
  }
  static constexpr std::int32_t Eaten = 176 - 15;  // the tick of the first Cracker
  TestActor* mousnter = nullptr;
  Nibblot* n = nullptr;
  Probe* p = nullptr;
};

TEST_F(PowerTest, NineThousandTicksFasterWithTheMousntersSlowedAndTheColoursRotating) {
  start({"########", "#No  #.#", "########"});
  for (int i = 0; i < 768; ++i)
    worldPalette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 64);
  setPalette(worldPalette);
  const Palette before = worldPalette;
  p->at[Eaten] = [this] {
    EXPECT_NE(level->screenEffect, nullptr);
    EXPECT_TRUE(paletteSaved);
  };
  p->stopAt = Eaten + 9000 + 20;
  EXPECT_EQ(run(), RunQuit);
  EXPECT_EQ(p->snapAt(Eaten - 1).powerTimer, 0);
  EXPECT_EQ(p->snapAt(Eaten - 1).movePeriod, 16);
  EXPECT_EQ(p->snapAt(Eaten).powerTimer, 9000);
  EXPECT_TRUE(p->snapAt(Eaten).bits & Actor::Powered);
  EXPECT_EQ(p->snapAt(Eaten).movePeriod, 15);
  EXPECT_EQ(p->snapAt(Eaten).foodLeft, 1);
  // Pixel steps every 15th tick now: the next one at tick 165.
  EXPECT_EQ(p->snapAt(164).subX, 0);
  EXPECT_EQ(p->snapAt(165).subX, 1);
  EXPECT_EQ(p->snapAt(Eaten + 8999).powerTimer, 1);
  EXPECT_TRUE(p->snapAt(Eaten + 8999).bits & Actor::Powered);
  EXPECT_EQ(p->snapAt(Eaten + 9000).powerTimer, 0);
  EXPECT_FALSE(p->snapAt(Eaten + 9000).bits & Actor::Powered);
  EXPECT_EQ(p->snapAt(Eaten + 9000).movePeriod, 16);
  EXPECT_EQ(mousnter->paces, (std::vector<bool>{false, true}));
  EXPECT_EQ(level->screenEffect, nullptr);
  EXPECT_FALSE(paletteSaved);
  EXPECT_EQ(worldPalette, before);
}

TEST_F(PowerTest, ASecondCrackerRenewsTheTimeWithoutASecondSlowDown) {
  start({"#########", "#No  o#.#", "#########"});
  p->stopAt = 2000;
  EXPECT_EQ(run(), RunQuit);
  const std::int32_t second = tickWithFood(1);
  ASSERT_GT(second, Eaten);
  EXPECT_EQ(p->snapAt(second - 1).powerTimer, 9000 - (second - 1 - Eaten));
  EXPECT_EQ(p->snapAt(second).powerTimer, 9000);
  EXPECT_EQ(p->snapAt(second).movePeriod, 15);
  EXPECT_EQ(mousnter->paces, std::vector<bool>{false});
  p->stopAt = second + 9000 + 5;
  installKeyboard();
  EXPECT_EQ(run(), RunQuit);
  EXPECT_TRUE(p->snaps.back().tick > second + 9000);
  EXPECT_EQ(p->snapAt(second + 8999).powerTimer, 1);
  EXPECT_EQ(p->snapAt(second + 9000).movePeriod, 16);
  EXPECT_EQ(mousnter->paces, (std::vector<bool>{false, true}));
}

TEST_F(NibblotTest, AnEatenMousnterAddsTimeOnlyAboveTheFade) {
  build({"####", "#N #", "####"});
  Nibblot& n = addNibblot();
  struct Row {
    std::uint16_t before, after;
    bool bitLeft;
  } rows[] = {
      {9000, 9500, false}, {2001, 2501, false}, {2000, 2000, true}, {1, 1, true}, {0, 0, true}};
  for (const Row& r : rows) {
    n.stateBits = Actor::Powered;
    n.powerTimer = r.before;
    n.Signal(Actor::AteMousnter, true);
    EXPECT_EQ(n.powerTimer, r.after) << r.before;
    EXPECT_EQ(n.HasBits(Actor::AteMousnter), r.bitLeft) << r.before;
  }
}

TEST_F(NibblotTest, SoundsOnlyWithTheCardTheDoorAnewOnEveryTickOfTheStay) {
  listen();
  for (bool card : {false, true}) {  // nothing is left playing by the silent run
    build({"#.###", "#Nb#", "####"});
    installKeyboard();
    loadSounds();
    SoundCardPresent = card;
    Nibblot& n = addNibblot();
    Probe& p = addProbe();
    tickZero = machine.now();
    keysAtTick(0, {DirRight});
    p.stopAt = 600;
    p.at[400] = [&n] { n.Signal(Actor::Caught, true); };  // heard from tick 401
    EXPECT_EQ(run(), RunCaught);
    delay(2);  // the run ended at tick 400: listen on
    // Centred on the door from tick 160: NIII starts again each tick, so it never rises past
    // its first millisecond (4 steps of the 8-bit sample).
    for (std::int32_t t = 170; t < 400; ++t) {
      const int loud = loudestInTick(t);
      ASSERT_LE(loud, 5 * AudioMixer::VoiceGain) << t;
      if (t % 50 == 0) {
        EXPECT_EQ(loud > 0, card) << t;
      }
    }
    EXPECT_EQ(loudestInTick(401),
              card ? CaughtLevel * AudioMixer::VoiceGain : 0);  // DEADDOG, cut off by nothing
    SoundCardPresent = false;
  }
}

}  // namespace
}  // namespace nib
