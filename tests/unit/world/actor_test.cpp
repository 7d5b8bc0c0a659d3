// Grid movement of actors: the pixel steps of a crossing and its timing, the edge wrap, blocked
// actors, turns only at centres, the direction codes, and painting with the maze showing through.
#include "world/actor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "world_fixture.h"

namespace nib {
namespace {

class ActorTest : public WorldTest {
 protected:
  void useMaze(const MazeGrid& m) {
    maze = m;
    level = std::make_unique<Level>(LevelCapacity, maze);
  }
  TestActor& make(CellPos home, std::uint8_t dir, const PassableSet& canEnter = MousnterPassable) {
    actor = std::make_unique<TestActor>(*level, home, dir, canEnter);
    return *actor;
  }
  // Steps the actor alone for ticks [from, to), as the run loop would.
  void ticks(std::int32_t from, std::int32_t to) {
    for (std::int32_t t = from; t < to; ++t) {
      level->tick = t;
      actor->Step();
    }
  }

  MazeGrid maze;  // all Nothing unless a test writes one
  std::unique_ptr<Level> level = std::make_unique<Level>(LevelCapacity, maze);
  std::unique_ptr<TestActor> actor;
};

TEST_F(ActorTest, StartsAsTheBaseSaysBeforeAKindMovesIt) {
  TestActor a(*level, CellPos{5, 5}, DirNone);
  Actor& base = a;
  EXPECT_EQ(&base.maze, &maze);
  EXPECT_EQ(base.subX, 0);
  EXPECT_EQ(base.subY, 0);
  EXPECT_EQ(base.movePeriod, 16);
  EXPECT_EQ(base.animPeriod, 50);
  EXPECT_EQ(base.frame, 0);
  EXPECT_EQ(base.stateBits, 0);
}

TEST_F(ActorTest, ACellTakesElevenPixelStepsWithTheHandOverInTheMiddle) {
  struct Row {
    std::uint8_t dir;
    int dx, dy;
  } rows[] = {{DirRight, 1, 0}, {DirLeft, -1, 0}, {DirUp, 0, -1}, {DirDown, 0, 1}};
  // Offset along the way and cells advanced after k steps, k = 0..22.
  for (const Row& r : rows) {
    make(CellPos{10, 10}, r.dir);
    int lastScreen = 100;  // pixel position along the axis, cell 10 at offset 0
    for (int k = 1; k <= 22; ++k) {
      ticks(16 * (k - 1), 16 * (k - 1) + 1);
      const int cells = (k + 5) / 11;  // the hand-overs come at steps 6 and 17
      const int along = k - 11 * cells;
      const int cell = r.dx != 0 ? actor->x : actor->y;
      const int sub = r.dx != 0 ? actor->subX : actor->subY;
      const int sign = r.dx + r.dy;
      EXPECT_EQ(cell, 10 + sign * cells) << "dir " << int(r.dir) << " step " << k;
      EXPECT_EQ(sub, sign * along) << "dir " << int(r.dir) << " step " << k;
      EXPECT_EQ(r.dx != 0 ? actor->subY : actor->subX, 0);
      // On screen the square moves one pixel a step, except at the hand-over.
      const int screen = cell * 10 + sub;
      EXPECT_EQ(screen - lastScreen, (k == 6 || k == 17) ? 0 : sign) << "step " << k;
      lastScreen = screen;
    }
  }
}

TEST_F(ActorTest, WithPeriodSixteenACentreIsReachedEvery176Ticks) {
  make(CellPos{2, 10}, DirRight);
  std::vector<std::int32_t> arrivals;
  int lastX = actor->x;
  for (std::int32_t t = 0; t < 600; ++t) {
    ticks(t, t + 1);
    if (actor->IsCentred() && actor->x != lastX) {
      arrivals.push_back(t);
      lastX = actor->x;
    }
  }
  EXPECT_EQ(arrivals, (std::vector<std::int32_t>{160, 336, 512}));
}

TEST_F(ActorTest, TickZeroStepsAndAdvancesTheFrameAndPaintsOnce) {
  make(CellPos{4, 4}, DirRight);
  actor->frame = 3;
  ticks(0, 1);
  EXPECT_EQ(actor->subX, 1);
  EXPECT_EQ(actor->frame, 0);  // 3 wraps to 0
  EXPECT_EQ(actor->paints, 1);
  EXPECT_FALSE(actor->HasBits(Actor::Redraw));
  ticks(1, 16);  // neither period due: nothing to paint
  EXPECT_EQ(actor->paints, 1);
  ticks(16, 17);
  EXPECT_EQ(actor->paints, 2);
  EXPECT_EQ(actor->frame, 0);
  ticks(17, 51);
  EXPECT_EQ(actor->frame, 1);
}

TEST_F(ActorTest, LeavingTheGridIsAllowedEvenIntoAWallAndEndsAtTheFarCentre) {
  // The far-edge cell and its neighbour are walls: the actor comes out in the wall cell and walks
  // to its centre, where it is blocked.
  struct Row {
    const char* what;
    CellPos start;
    std::uint8_t dir;
    CellPos wall1, wall2;  // the cell entered, the one beyond it
    CellPos end;
  } rows[] = {
      {"right", {31, 5}, DirRight, {0, 5}, {1, 5}, {0, 5}},
      {"left", {0, 5}, DirLeft, {31, 5}, {30, 5}, {31, 5}},
      {"up", {6, 0}, DirUp, {6, 19}, {6, 18}, {6, 19}},
      {"down", {6, 19}, DirDown, {6, 0}, {6, 1}, {6, 0}},
  };
  for (const Row& r : rows) {
    MazeGrid m;
    m.at(r.wall1.x, r.wall1.y) = TileWall;
    m.at(r.wall2.x, r.wall2.y) = TileWall;
    useMaze(m);
    make(r.start, r.dir);
    ticks(0, 16 * 6);  // six steps: over the edge, at offset -5 of the far cell
    EXPECT_EQ(actor->x, r.end.x) << r.what;
    EXPECT_EQ(actor->y, r.end.y) << r.what;
    EXPECT_EQ(std::abs(actor->subX + actor->subY), 5) << r.what;
    ticks(16 * 6, 16 * 20);
    EXPECT_EQ(actor->x, r.end.x) << r.what;
    EXPECT_EQ(actor->y, r.end.y) << r.what;
    EXPECT_TRUE(actor->IsCentred()) << r.what;
  }
}

TEST_F(ActorTest, ABlockedActorFinishesTheNearHalfAndFreezesOnTheFarHalf) {
  struct Row {
    const char* what;
    std::uint8_t dir;
    int startSub;  // along the way
    int endSub;
  } rows[] = {
      {"right, near half", DirRight, -3, 0}, {"right, far half", DirRight, 2, 2},
      {"left, near half", DirLeft, 4, 0},    {"left, far half", DirLeft, -1, -1},
      {"up, near half", DirUp, 5, 0},        {"up, far half", DirUp, -5, -5},
      {"down, near half", DirDown, -2, 0},   {"down, far half", DirDown, 3, 3},
      {"right, centred", DirRight, 0, 0},
  };
  for (const Row& r : rows) {
    MazeGrid m;
    m.cells.fill(TileWall);
    m.at(10, 10) = TileNothing;  // a closed box: every way out is blocked
    useMaze(m);
    TestActor& a = make(CellPos{10, 10}, r.dir);
    const bool horizontal = r.dir == DirRight || r.dir == DirLeft;
    (horizontal ? a.subX : a.subY) = static_cast<std::int16_t>(r.startSub);
    ticks(0, 16 * 8);
    EXPECT_EQ(horizontal ? a.subX : a.subY, r.endSub) << r.what;
    EXPECT_EQ(a.x, 10) << r.what;
    EXPECT_EQ(a.y, 10) << r.what;
    // Still repainted on every move tick, standing or not.
    const int before = a.paints;
    ticks(16 * 8, 16 * 8 + 1);
    EXPECT_EQ(a.paints, before + 1) << r.what;
  }
}

TEST_F(ActorTest, ACentredBlockedActorThinksOnEveryTickAndAFarHalfOneNever) {
  MazeGrid m;
  m.at(11, 10) = TileWall;
  useMaze(m);
  make(CellPos{10, 10}, DirRight);
  ticks(0, 40);
  EXPECT_EQ(actor->thinks, 40);
  EXPECT_TRUE(actor->IsCentred());

  make(CellPos{10, 10}, DirRight);
  actor->subX = 1;
  actor->wanted = DirUp;  // open, but the actor is not on a centre
  ticks(0, 40);
  EXPECT_EQ(actor->thinks, 0);
  EXPECT_EQ(actor->direction, DirRight);
  EXPECT_EQ(actor->subX, 1);
}

TEST_F(ActorTest, AnEarlyTurnIsTakenAtTheFirstCentreWhereItIsOpen) {
  // A corridor along row 5 with one opening down under column 8.
  useMaze(mazeFromText({
      "",
      "",
      "",
      "",
      "",
      "#####    ####",
      "########.####",
      "########.####",
  }));
  make(CellPos{5, 5}, DirRight);
  actor->wanted = DirDown;  // asked for long before the opening
  std::int32_t turnTick = -1;
  for (std::int32_t t = 0; t < 176 * 3 + 200 && turnTick < 0; ++t) {
    ticks(t, t + 1);
    if (actor->direction == DirDown) turnTick = t;
    if (actor->direction == DirRight) {
      EXPECT_EQ(actor->subY, 0) << t;
    }
  }
  // Centred on column 8 after tick 3 * 176 - 16; the next tick thinks and turns.
  EXPECT_EQ(turnTick, 3 * 176 - 16 + 1);
  EXPECT_EQ(actor->x, 8);
  EXPECT_EQ(actor->subX, 0);
  ticks(turnTick + 1, turnTick + 16 * 11);
  EXPECT_EQ(actor->x, 8);
  EXPECT_EQ(actor->y, 6);
  EXPECT_TRUE(actor->IsCentred());
}

TEST_F(ActorTest, CanMoveTakesArrowsLettersAndSpaceAndRefusesEverythingElse) {
  // Actor at (10, 10): open to the right and down, walls left and up.
  MazeGrid m;
  m.at(9, 10) = TileWall;
  m.at(10, 9) = TileBlackHole;
  useMaze(m);
  make(CellPos{10, 10}, DirNone);
  struct Row {
    int code;
    bool open;
  } rows[] = {
      {DirRight, true},
      {32, true},
      {DirDown, true},
      {45, true},
      {DirLeft, false},
      {30, false},
      {DirUp, false},
      {17, false},
      {DirNone, true},
      {0, false},
      {255, false},
      {71, false},
      {73, false},
      {76, false},
      {81, false},
      {58, false},
      {DirRight | 0x80, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(actor->CanMove(static_cast<std::uint8_t>(r.code)), r.open) << r.code;
  }
  // The neighbour of the actor's own cell counts, whatever its offsets.
  actor->subX = -4;
  EXPECT_FALSE(actor->CanMove(DirLeft));
}

TEST_F(ActorTest, OnlyTheCodesInThePassableSetCanBeEntered) {
  MazeGrid m;
  useMaze(m);
  make(CellPos{10, 10}, DirNone, NibblotPassable);
  for (int code = 0; code <= 10; ++code) {
    maze.at(11, 10) = static_cast<TileCode>(code);
    EXPECT_EQ(actor->CanMove(DirRight), NibblotPassable.contains(static_cast<TileCode>(code)))
        << code;
  }
}

TEST_F(ActorTest, DirIndexGivesRightFacingPicturesForAnythingButTheFourWays) {
  struct Row {
    int dir, index;
  } rows[] = {{DirUp, 1},   {DirDown, 2}, {DirRight, 3}, {DirLeft, 4},
              {DirNone, 3}, {17, 3},      {0, 3},        {255, 3}};
  for (const Row& r : rows) EXPECT_EQ(Actor::DirIndex(static_cast<std::uint8_t>(r.dir)), r.index);

  make(CellPos{3, 3}, DirNone);
  actor->frame = 2;
  actor->Draw();
  EXPECT_EQ(actor->lastDirIndex, 3);
  EXPECT_EQ(actor->lastFrame, 2);
}

TEST_F(ActorTest, DrawShowsTheMazeAndBackgroundThroughTransparentPixels) {
  MazeGrid m;
  m.at(4, 3) = TileFood;
  m.at(5, 3) = TileWall;
  useMaze(m);
  tileImages[tileForCode[TileNothing]][0] = 0;  // one transparent pixel in the floor tile
  auto picture = std::make_shared<std::vector<std::uint8_t>>(BackgroundBytes, 0);
  (*picture)[(2 * 10 + 0) * 320 + 6 * 10 + 0] = 222;  // under the floor cell (6, 2)
  currentBackground = picture;

  make(CellPos{4, 3}, DirNone);
  actor->subX = 3;   // square over cells (4, 3) and (5, 3)
  actor->subY = -2;  // and the row above
  actor->Draw();
  const int left = 4 * 10 + 3, top = 3 * 10 - 2;
  EXPECT_EQ(pixel(left + 1, top + 1), SpriteColour);
  EXPECT_EQ(pixel(left + 8, top + 8), SpriteColour);
  EXPECT_EQ(pixel(left, top + 5), tileColour(TileFood));      // ring over the food cell
  EXPECT_EQ(pixel(left + 9, top + 5), tileColour(TileWall));  // ring over the wall cell
  EXPECT_EQ(pixel(left + 9, top), tileColour(TileNothing));   // row above: floor
  // The maze is read as it is now: the food eaten shows floor.
  maze.at(4, 3) = TileNothing;
  actor->Draw();
  EXPECT_EQ(pixel(left, top + 5), tileColour(TileNothing));

  EXPECT_EQ(actor->UnderPixel(5, 3), tileColour(TileNothing));
  EXPECT_EQ(actor->UnderPixel(12, 1), tileColour(TileWall));
  EXPECT_EQ(actor->UnderPixel(20 - 10, -10 + 2), tileColour(TileNothing));
  // Transparent floor pixel (0, 0) of cell (6, 2) shows the background there.
  actor->x = 5;
  actor->y = 3;
  EXPECT_EQ(actor->UnderPixel(10, -10), 222);
}

TEST_F(ActorTest, SquaresAndTheMazeUnderThemWrapAtTheScreenEdges) {
  MazeGrid m;
  m.at(0, 0) = TileFood;
  m.at(0, 19) = TileWall;
  m.at(31, 0) = TileCracker;
  useMaze(m);
  make(CellPos{31, 19}, DirNone);
  actor->subX = 3;
  actor->subY = 4;
  actor->Draw();
  // Columns 313..322 and rows 194..203: the parts beyond the edges come out at the other side.
  EXPECT_EQ(pixel(314, 195), SpriteColour);
  EXPECT_EQ(pixel(1, 195), SpriteColour);
  EXPECT_EQ(pixel(314, 2), SpriteColour);
  EXPECT_EQ(pixel(1, 2), SpriteColour);
  EXPECT_EQ(pixel(2, 199), tileColour(TileWall));     // cell (0, 19), right ring column
  EXPECT_EQ(pixel(2, 1), tileColour(TileFood));       // cell (0, 0)
  EXPECT_EQ(pixel(313, 3), tileColour(TileCracker));  // cell (31, 0), left ring column

  for (auto [px, py, wx, wy] : {std::array{320, 200, 0, 0}, std::array{324, -5, 4, 195},
                                std::array{-1, 199, 319, 199}, std::array{-5, 204, 315, 4}}) {
    PutPixelWrapped(px, py, 99);
    EXPECT_EQ(pixel(wx, wy), 99) << px << "," << py;
  }
}

TEST_F(ActorTest, SettingAndClearingBits) {
  make(CellPos{3, 3}, DirNone);
  actor->SetBits(Actor::Powered | Actor::AteMousnter, true);
  EXPECT_TRUE(actor->HasBits(Actor::Powered));
  EXPECT_TRUE(actor->HasBits(Actor::AteMousnter | Actor::Caught));
  EXPECT_FALSE(actor->HasBits(Actor::Caught));
  actor->SetBits(Actor::AteMousnter, false);
  EXPECT_EQ(actor->stateBits, Actor::Powered);
  // Only clearing Redraw paints.
  machine.display.frame.fill(0);
  actor->SetBits(Actor::Redraw, true);
  EXPECT_EQ(pixel(35, 35), 0);
  actor->SetBits(Actor::Redraw, false);
  EXPECT_EQ(pixel(35, 35), SpriteColour);
}

TEST_F(ActorTest, AnActorWhoseHomeIsMissingStartsOnTheFirstCell) {
  for (CellPos home : {NoCell, CellPos{32, 3}, CellPos{3, 20}}) {
    TestActor a(*level, home, DirRight);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    a.x = 7;
    a.ResetToHome();
    EXPECT_EQ(a.x, 0);
  }
}

}  // namespace
}  // namespace nib
