// Mousnters on text mazes with a fixed seed: construction draws, contact, the eaten cycle, the
// chase sight rules, the hunt map and a Mousnter with nowhere to go.
#include "world/mousnter.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "world_fixture.h"

namespace nib {
namespace {

enum class Kind { Normal, Chase, Hunt };

// Stands in for Nibblot: records every signal it gets, in order.
class FakeNibblot : public TestActor {
 public:
  using TestActor::TestActor;
  void Signal(std::uint8_t code, bool on) override {
    if (code != Redraw) signals.emplace_back(code, on);
    TestActor::Signal(code, on);
  }
  std::vector<std::pair<std::uint8_t, bool>> signals;
};

// Open floor with a wall ring; the Mousnters' home in the middle, Nibblot's home to its right.
const std::initializer_list<const char*> OpenMaze = {
    "################################", "#                              #",
    "#                              #", "#                              #",
    "#                              #", "#                              #",
    "#                              #", "#                              #",
    "#                              #", "#                              #",
    "#               M        N     #", "#                              #",
    "#                              #", "#                              #",
    "#                              #", "#                              #",
    "#                              #", "#                              #",
    "#                              #", "################################"};

class MousnterTest : public WorldTest {
 protected:
  void Build(std::initializer_list<const char*> rows) {
    maze = mazeFromText(rows);
    level = std::make_unique<Level>(LevelCapacity, maze);
    level->ScanMaze();
  }

  Mousnter* AddMousnter(Kind kind) {
    std::unique_ptr<Mousnter> m;
    switch (kind) {
      case Kind::Normal:
        m = std::make_unique<Mousnter>(*level);
        break;
      case Kind::Chase:
        m = std::make_unique<ChaseMousnter>(*level);
        break;
      case Kind::Hunt:
        m = std::make_unique<HuntMousnter>(*level);
        break;
    }
    return static_cast<Mousnter*>(level->AddActor(std::move(m), false));
  }

  FakeNibblot* AddNibblot(CellPos at, std::uint8_t dir = DirNone) {
    auto n = std::make_unique<FakeNibblot>(*level, at, dir, NibblotPassable);
    return static_cast<FakeNibblot*>(level->AddActor(std::move(n), true));
  }

  // One run-loop tick of the actors.
  void Tick() {
    for (int i = 0; i < level->count; ++i) level->item(i)->Step();
    ++level->tick;
  }

  MazeGrid maze;
  std::unique_ptr<Level> level;
};

TEST_F(MousnterTest, ConstructionDrawsMovePeriodThenAnimationPeriod) {
  Build(OpenMaze);
  bool sawMoveBoundary = false;
  bool sawAnimBoundary = false;
  for (Kind kind : {Kind::Normal, Kind::Chase, Kind::Hunt}) {
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
      RandomGenerator expect(seed);
      const int r1 = expect.Next(30);
      const int a = expect.Next(3);
      const int r2 = expect.Next(30);
      const int b = expect.Next(3);
      sawMoveBoundary |= r1 == 15 && a != 0;
      sawAnimBoundary |= r2 == 15 && b != 0;

      randomGenerator().Seed(seed);
      Mousnter* m = AddMousnter(kind);
      ASSERT_NE(m, nullptr);
      // 15 lowers both: the move test is r <= 15, the animation test r >= 15.
      EXPECT_EQ(m->movePeriod, r1 <= 15 ? 19 - a : 19 + a) << "seed " << seed;
      EXPECT_EQ(m->animPeriod, r2 >= 15 ? 150 - b : 150 + b) << "seed " << seed;
      EXPECT_EQ(randomGenerator().SeedValue(), expect.SeedValue()) << "four draws, no more";
      EXPECT_EQ(m->x, 16);
      EXPECT_EQ(m->y, 10);
      EXPECT_EQ(m->direction, DirUp);
      EXPECT_EQ(m->stateBits, 0);
      level = std::make_unique<Level>(LevelCapacity, maze);
      level->ScanMaze();
    }
  }
  EXPECT_TRUE(sawMoveBoundary && sawAnimBoundary) << "the seeds must reach r = 15";
}

TEST_F(MousnterTest, PassesOnlyMousnterCellsAndPacesByKind) {
  Build(OpenMaze);
  struct Case {
    Kind kind;
    int step;
  };
  for (const Case& c : {Case{Kind::Normal, 2}, Case{Kind::Chase, 4}, Case{Kind::Hunt, 4}}) {
    Mousnter* m = AddMousnter(c.kind);
    const int period = m->movePeriod;
    level->PowerPaceAll(false);
    EXPECT_EQ(m->movePeriod, period + c.step);
    level->PowerPaceAll(true);
    EXPECT_EQ(m->movePeriod, period);
    for (TileCode code = 0; code <= TileBonus; ++code) {
      EXPECT_EQ(m->passable.contains(code), MousnterPassable.contains(code));
    }
  }
}

TEST_F(MousnterTest, PictureIsFrameOrEyesWhateverTheDirection) {
  Build(OpenMaze);
  for (int i = 0; i < TileImageCount; ++i) tileImages[i].fill(static_cast<std::uint8_t>(i));
  Mousnter* m = AddMousnter(Kind::Normal);
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_EQ(m->SpriteFor(3, frame)[0], frame);
    m->SetBits(Actor::Caught, true);
    EXPECT_EQ(m->SpriteFor(1, frame)[0], 23 + frame);
    m->SetBits(Actor::Caught, false);
  }
}

TEST_F(MousnterTest, ContactOnTheSameCellCatchesOrIsEaten) {
  struct Case {
    const char* name;
    bool powered;
    bool alreadyEaten;
    CellPos nibblotAt;
    bool nibblotCaught;
    bool mousnterCaught;
    bool ateSignalled;
  };
  const Case cases[] = {
      {"catches Nibblot", false, false, {16, 10}, true, false, false},
      {"is eaten by a powered Nibblot", true, false, {16, 10}, false, true, true},
      {"eyes pass Nibblot", false, true, {16, 10}, false, true, false},
      {"eyes pass a powered Nibblot", true, true, {16, 10}, false, true, false},
      {"next cell is no contact", false, false, {17, 10}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(OpenMaze);
    Mousnter* m = AddMousnter(Kind::Normal);
    FakeNibblot* n = AddNibblot(c.nibblotAt);
    n->subX = -4;  // offsets within the cell do not matter
    m->subY = 3;
    if (c.powered) n->SetBits(Actor::Powered, true);
    if (c.alreadyEaten) m->SetBits(Actor::Caught, true);
    level->tick = 1;  // a tick on which nobody moves a pixel
    m->Step();
    EXPECT_EQ(n->HasBits(Actor::Caught), c.nibblotCaught);
    EXPECT_EQ(m->HasBits(Actor::Caught), c.mousnterCaught);
    const bool ate = !n->signals.empty() && n->signals.front().first == Actor::AteMousnter;
    EXPECT_EQ(ate, c.ateSignalled);
    EXPECT_LE(n->signals.size(), 1u);
  }
}

TEST_F(MousnterTest, ContactComparesCellsBeforeTheMousnterMoves) {
  // A Mousnter on the last pixel before Nibblot's cell steps in on tick 0. Listed before Nibblot
  // (the game) it catches on the next tick; a Nibblot listed first (the editor) that steps into the
  // Mousnter's cell on that tick is caught at once.
  struct Case {
    bool nibblotFirst;
    int caughtAfterTicks;
  };
  for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
    SCOPED_TRACE(c.nibblotFirst ? "Nibblot listed first" : "Mousnters listed first");
    Build(OpenMaze);
    FakeNibblot* n = nullptr;
    if (c.nibblotFirst) n = AddNibblot({19, 10}, DirRight);
    Mousnter* m = AddMousnter(Kind::Normal);
    m->x = 20;
    if (!c.nibblotFirst) n = AddNibblot({21, 10}, DirNone);
    m->movePeriod = 1000;  // pixel steps on tick 0 only
    m->animPeriod = 1000;
    n->movePeriod = 1000;
    if (c.nibblotFirst) {
      n->direction = DirRight;  // from the last pixel of (19, 10) into m's cell (20, 10)
      n->subX = 5;
    } else {
      m->direction = DirRight;  // from the last pixel of (20, 10) into n's cell (21, 10)
      m->subX = 5;
    }
    int ticks = 0;
    while (!n->HasBits(Actor::Caught) && ticks < 5) {
      Tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.caughtAfterTicks);
  }
}

TEST_F(MousnterTest, EatenMousnterWalksHomeShuttlesWhilePoweredThenRecovers) {
  Build({"################################", "#          M                 N #",
         "################################"});
  Mousnter* m = AddMousnter(Kind::Chase);  // eaten, any kind follows the home map
  FakeNibblot* n = AddNibblot({29, 1});
  m->x = 24;
  m->direction = DirRight;
  n->SetBits(Actor::Powered, true);
  m->Signal(Actor::Caught, true);
  ASSERT_TRUE(m->HasBits(Actor::Caught));
  ASSERT_EQ(n->signals.size(), 1u);
  EXPECT_EQ(n->signals[0], std::make_pair(Actor::AteMousnter, true));
  m->Signal(Actor::Caught, false);  // refused while power mode lasts
  EXPECT_TRUE(m->HasBits(Actor::Caught));

  // Home is 13 cells of 11 pixel steps away, at most 21 ticks a step.
  int reachedHome = -1;
  for (int t = 0; t < 13 * 11 * 21 + 50 && reachedHome < 0; ++t) {
    Tick();
    if (m->x == 11 && m->IsCentred()) reachedHome = t;
  }
  ASSERT_GE(reachedHome, 0) << "the eyes never got home";
  // It goes on left past the home, turns back at the next centre and so shuttles.
  bool leftOfHome = false;
  bool rightOfHome = false;
  for (int t = 0; t < 2000; ++t) {
    Tick();
    ASSERT_TRUE(m->HasBits(Actor::Caught)) << "recovered while Nibblot is powered";
    ASSERT_GE(m->x, 10);
    ASSERT_LE(m->x, 12);
    leftOfHome |= m->x == 10;
    rightOfHome |= m->x == 12;
  }
  EXPECT_TRUE(leftOfHome && rightOfHome);
  EXPECT_EQ(n->signals.size(), 1u) << "passing Nibblot's cell as eyes does nothing";

  // A restart puts it home eaten.
  m->ResetToHome();
  EXPECT_EQ(m->x, 11);
  EXPECT_EQ(m->direction, DirUp);
  EXPECT_TRUE(m->HasBits(Actor::Caught));

  n->SetBits(Actor::Powered, false);
  Tick();  // centred on home: restored, no more eyes
  EXPECT_FALSE(m->HasBits(Actor::Caught));
  EXPECT_EQ(m->SpriteFor(0, 1).data(), tileImages[1].data());
}

TEST_F(MousnterTest, EatenMousnterWithNoWayHomeKeepsHeadingAndStaysEaten) {
  Build({"################################", "#    M  #           N          #",
         "################################"});
  Mousnter* m = AddMousnter(Kind::Hunt);
  AddNibblot({20, 1});
  m->x = 15;
  m->direction = DirLeft;
  m->SetBits(Actor::Caught, true);
  ASSERT_EQ(homeMap().at(15, 1), 0);
  m->Think();
  EXPECT_EQ(m->direction, DirLeft);
  EXPECT_TRUE(m->HasBits(Actor::Caught));
}

// The chase rules, with Nibblot on (16, 10) of an open floor and the Mousnter placed at dx, dy
// from it. DirNone expected means "wanders as a Normal Mousnter would".
TEST_F(MousnterTest, ChaseSightLimitsAndEqualDistances) {
  struct Case {
    const char* name;
    int dx, dy;
    bool powered;
    std::vector<CellPos> walls;  // relative to the Mousnter
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"12 columns right: left", 12, 0, false, {}, DirLeft},
      {"13 columns right: out of sight", 13, 0, false, {}, DirNone},
      {"13 columns left: out of sight", -13, 2, false, {}, DirNone},
      {"12 columns left: right", -12, 6, false, {}, DirRight},
      {"6 rows below: up", 0, 6, false, {}, DirUp},
      {"6 rows above: down", 0, -6, false, {}, DirDown},
      {"7 rows below: out of sight", 0, 7, false, {}, DirNone},
      {"7 rows above: out of sight", 3, -7, false, {}, DirNone},
      {"equal distances: vertical", 3, 3, false, {}, DirUp},
      {"equal, vertical closed: wanders", 3, 3, false, {{0, -1}}, DirNone},
      {"same cell: down", 0, 0, false, {}, DirDown},
      {"same row, blocked sideways: down off the row", 4, 0, false, {{-1, 0}}, DirDown},
      {"farther across, blocked sideways: vertical", 4, 2, false, {{-1, 0}}, DirUp},
      {"both closed: wanders", 4, 2, false, {{-1, 0}, {0, -1}}, DirNone},
      {"flee across", 4, 1, true, {}, DirRight},
      {"flee down", 0, 3, true, {}, DirDown},
      {"flee, same row blocked sideways: up", 4, 0, true, {{1, 0}}, DirUp},
      {"flee out of sight: wanders", 13, 0, true, {}, DirNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(OpenMaze);
    Mousnter* chase = AddMousnter(Kind::Chase);
    Mousnter* normal = AddMousnter(Kind::Normal);
    FakeNibblot* n = AddNibblot({16, 10});
    if (c.powered) n->SetBits(Actor::Powered, true);
    for (Mousnter* m : {chase, normal}) {
      m->x = static_cast<std::int16_t>(16 + c.dx);
      m->y = static_cast<std::int16_t>(10 + c.dy);
      m->direction = DirUp;
    }
    for (const CellPos& w : c.walls) maze.at(chase->x + w.x, chase->y + w.y) = TileWall;

    randomGenerator().Seed(1234);
    chase->Think();
    const std::uint32_t chaseSeed = randomGenerator().SeedValue();
    if (c.expected != DirNone) {
      EXPECT_EQ(chase->direction, c.expected);
      EXPECT_EQ(chaseSeed, 1234u) << "chasing draws nothing";
    } else {
      randomGenerator().Seed(1234);
      normal->Think();
      EXPECT_NE(chaseSeed, 1234u) << "a wandering Mousnter draws";
      EXPECT_EQ(chaseSeed, randomGenerator().SeedValue());
      EXPECT_EQ(chase->direction, normal->direction);
    }
  }
}

TEST_F(MousnterTest, EatenChaseMousnterIgnoresNibblot) {
  Build(OpenMaze);
  Mousnter* m = AddMousnter(Kind::Chase);
  AddNibblot({16, 6});  // straight above, in sight
  m->x = 18;            // the home map says left, the chase would say up
  m->SetBits(Actor::Caught, true);
  m->Think();
  EXPECT_EQ(m->direction, DirLeft);
}

// FollowMap on a hand-made map: the Mousnter on (x, y) with value `here`, neighbours as given.
TEST_F(MousnterTest, HuntFollowsTheFirstNearerNeighbour) {
  struct Case {
    const char* name;
    int x, y;
    DistanceValue here, right, left, up, down;
    std::uint8_t expected;
  };
  constexpr DistanceValue B = DistanceBlocked;
  const Case cases[] = {
      {"right first", 10, 10, 5, 4, 4, 4, 4, DirRight},
      {"left before up", 10, 10, 5, 6, 4, 4, 4, DirLeft},
      {"up before down", 10, 10, 5, 5, 5, 4, 4, DirUp},
      {"down last", 10, 10, 5, B, B, 6, 4, DirDown},
      {"blocked is never nearer", 10, 10, 5, B, B, B, B, DirNone},
      {"equal is not nearer", 10, 10, 5, 5, 5, 5, 5, DirNone},
      {"no path: nothing below 0", 10, 10, 0, 0, 0, 0, 0, DirNone},
      {"right edge: off-grid not nearer", 31, 10, 5, 0, 6, 6, 4, DirDown},
      {"left edge", 0, 10, 5, 6, 0, 4, 6, DirUp},
      {"top edge", 10, 0, 5, 6, 6, 0, 4, DirDown},
      {"bottom edge", 10, 19, 5, 6, 4, 6, 0, DirLeft},
  };
  Build(OpenMaze);
  Mousnter* m = AddMousnter(Kind::Hunt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DistanceMap& map = huntMap();
    map.values.fill(0);  // so a wrap to the far edge would look nearer
    map.at(c.x, c.y) = c.here;
    if (c.x + 1 < MazeColumns) map.at(c.x + 1, c.y) = c.right;
    if (c.x > 0) map.at(c.x - 1, c.y) = c.left;
    if (c.y > 0) map.at(c.x, c.y - 1) = c.up;
    if (c.y + 1 < MazeRows) map.at(c.x, c.y + 1) = c.down;
    m->x = static_cast<std::int16_t>(c.x);
    m->y = static_cast<std::int16_t>(c.y);
    m->direction = DirNone;  // marks "unchanged"
    const std::uint32_t seed = randomGenerator().SeedValue();
    m->Think();
    EXPECT_EQ(m->direction, c.expected);
    EXPECT_EQ(randomGenerator().SeedValue(), seed);
  }
}

TEST_F(MousnterTest, HuntGoesToTheMapTargetAndStaysAroundIt) {
  Build({"################################", "#M                  #          #",
         "# ################## ######### #", "#                              #",
         "################################"});
  // The map was built while Nibblot stood on (25, 3); it has moved on since.
  FloodFill(25, 3, huntMap(), maze, MousnterPassable);
  Mousnter* m = AddMousnter(Kind::Hunt);
  FakeNibblot* n = AddNibblot({30, 1});
  n->SetBits(Actor::Powered, true);  // a Hunt Mousnter does not flee
  int arrived = -1;
  for (int t = 0; t < 28 * 11 * 21 && arrived < 0; ++t) {
    Tick();
    if (m->x == 25 && m->y == 3) arrived = t;
  }
  ASSERT_GE(arrived, 0);
  for (int t = 0; t < 2000; ++t) {
    Tick();
    ASSERT_EQ(m->y, 3);
    ASSERT_GE(m->x, 24);
    ASSERT_LE(m->x, 26);
  }
  EXPECT_FALSE(n->HasBits(Actor::Caught));
  EXPECT_FALSE(m->HasBits(Actor::Caught));
}

TEST_F(MousnterTest, HuntWaitsBesideATargetItCannotEnter) {
  Build({"################################", "#M   n                         #",
         "################################"});
  FloodFill(5, 1, huntMap(), maze, MousnterPassable);  // Nibblot stood on the Nibblot wall
  Mousnter* m = AddMousnter(Kind::Hunt);
  for (int t = 0; t < 2000; ++t) Tick();
  EXPECT_EQ(m->x, 4);
  EXPECT_TRUE(m->IsCentred());
  EXPECT_EQ(m->direction, DirRight);
}

TEST_F(MousnterTest, BoxedInMousnterStandsStillUntilAWayOpens) {
  Build({"################################", "#    #                         #",
         "#   #M#                        #", "#    #                         #",
         "################################"});
  for (Kind kind : {Kind::Normal, Kind::Chase, Kind::Hunt}) {
    Mousnter* m = AddMousnter(kind);
    const std::uint32_t seed = randomGenerator().SeedValue();
    for (int t = 0; t < 500; ++t) m->Step();
    EXPECT_EQ(m->x, 5);
    EXPECT_EQ(m->y, 2);
    EXPECT_TRUE(m->IsCentred());
    EXPECT_EQ(randomGenerator().SeedValue(), seed) << "no endless drawing";
  }
  // A wander who finds a way again goes on.
  level = std::make_unique<Level>(LevelCapacity, maze);
  level->ScanMaze();
  Mousnter* m = AddMousnter(Kind::Normal);
  for (int t = 0; t < 100; ++t) Tick();
  maze.at(5, 3) = TileNothing;
  for (int t = 0; t < 200; ++t) Tick();
  EXPECT_EQ(m->y, 3);
}

}  // namespace
}  // namespace nib
