// Bonus items and screen effects: the bonus's life on the home cell and its grey phase, the
// power effect's rotation in each world, the two overlapping in both orders, and what the end of
// each (or of the level) puts back.
#include "world/bonus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "screen/palette.h"
#include "world/world_resources.h"
#include "world_fixture.h"

namespace nib {
namespace {

// A level whose every roll places a bonus, as the game's does on a lucky roll.
class BonusLevel : public Level {
 public:
  using Level::Level;
  void TrySpawnBonus() override { SetBonusItem(BonusItem::Place(*this)); }
};

struct Range {
  int first;
  int last;
  bool down;
};

// One rotation of each range, worked out on the whole table: down moves every colour one entry
// toward `first`, up one entry toward `last`, the end one wrapping round.
Palette rotatedOnce(Palette p, const std::vector<Range>& ranges) {
  for (const Range& r : ranges) {
    auto begin = p.begin() + 3 * r.first;
    auto end = p.begin() + 3 * (r.last + 1);
    std::rotate(begin, r.down ? begin + 3 : end - 3, end);
  }
  return p;
}

Palette greyOf(Palette p) {
  for (std::size_t i = 0; i < p.size(); i += 3)
    p[i] = p[i + 1] = p[i + 2] = static_cast<std::uint8_t>((p[i] + p[i + 1] + p[i + 2]) / 3);
  return p;
}

// Nibblot's part in the bonus: centred on it, it clears the cell.
void eatBonus(TestActor& a) {
  if (a.IsCentred() && a.maze.at(a.x, a.y) == TileBonus) a.maze.at(a.x, a.y) = TileNothing;
}

const std::vector<Range> WorldOneRanges = {{21, 31, true}, {160, 165, false}, {192, 207, false}};
const std::vector<Range> WorldTwoRanges = {{26, 31, true}, {144, 159, false}, {192, 207, false}};

class BonusTest : public WorldTest {
 protected:
  BonusTest() {
    maze = mazeFromText({
        "################################",
        "#.. N.....M....................#",
    });
    level = std::make_unique<BonusLevel>(LevelCapacity, maze);
    level->ScanMaze();
    // Every entry a colour of its own, so that any moved or lost entry shows.
    for (int i = 0; i < 256; ++i) {
      real[3 * i] = static_cast<std::uint8_t>(i & 63);
      real[3 * i + 1] = static_cast<std::uint8_t>(i >> 2);
      real[3 * i + 2] = static_cast<std::uint8_t>(63 - (i & 63));
    }
    loadColours(real);
  }

  void loadColours(const Palette& p) {
    worldPalette = p;
    setPalette(p);
  }
  Palette dac() const { return machine.display.dac; }
  TileCode& homeCell() { return maze.at(Home.x, Home.y); }
  std::uint8_t homePixel() const { return pixel(Home.x * 10 + 4, Home.y * 10 + 4); }
  BonusItem* bonus() const { return static_cast<BonusItem*>(level->bonusItem.get()); }
  void place() {
    level->TrySpawnBonus();
    ASSERT_NE(bonus(), nullptr);
  }
  void stepBonus(int n) {
    for (int i = 0; i < n && level->bonusItem != nullptr; ++i) level->bonusItem->Step();
  }
  void stepEffect(int n) {
    for (int i = 0; i < n && level->screenEffect != nullptr; ++i) level->screenEffect->Step();
  }
  void startPower() { level->SetScreenEffect(std::make_unique<PowerEffect>(*level)); }

  static constexpr CellPos Home{4, 1};
  MazeGrid maze;
  Palette real{};
  std::unique_ptr<BonusLevel> level;
};

TEST_F(BonusTest, TheGreyOfAnEntryIsTheTruncatedMeanOfItsThreeComponents) {
  const struct {
    std::uint8_t r, g, b, grey;
  } rows[] = {{10, 20, 33, 21}, {63, 63, 62, 62}, {0, 0, 2, 0}, {63, 63, 63, 63}, {1, 1, 0, 0}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    real[3 * i] = rows[i].r;
    real[3 * i + 1] = rows[i].g;
    real[3 * i + 2] = rows[i].b;
  }
  loadColours(real);
  place();
  homeCell() = TileNothing;
  stepBonus(1);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(dac()[3 * i + c], rows[i].grey);
      EXPECT_EQ(worldPalette[3 * i + c], rows[i].grey);
    }
  }
  EXPECT_EQ(savedPalette, real);
}

TEST_F(BonusTest, ABonusLiesForItsLifetimeAndOnceTakenTurnsThePictureGreyForItsOwn) {
  const struct {
    const char* name;
    int takenAtStep;  // before this step Nibblot clears the cell; 0 never
    int stepsInSlot;  // steps after which the slot is still taken
    bool grey;
  } rows[] = {
      {"never taken", 0, BonusLyingTicks - 1, false},
      {"taken on the first step", 1, BonusGreyTicks, true},
      {"taken on the last lying step", BonusLyingTicks - 1, BonusLyingTicks - 2 + BonusGreyTicks,
       true},
      // The lifetime runs out before the empty cell is seen: the home tile comes back.
      {"taken one step too late", BonusLyingTicks, BonusLyingTicks - 1, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    level = std::make_unique<BonusLevel>(LevelCapacity, maze);
    level->ScanMaze();
    resetSavedPalette();
    loadColours(real);

    place();
    EXPECT_EQ(homeCell(), TileBonus);
    EXPECT_EQ(homePixel(), tileColour(TileBonus));
    EXPECT_EQ(bonus()->savedTile, TileNibblotHome);
    for (int step = 1; step <= r.stepsInSlot; ++step) {
      if (step == r.takenAtStep) homeCell() = TileNothing;
      stepBonus(1);
    }
    ASSERT_NE(bonus(), nullptr);
    EXPECT_EQ(bonus()->eaten, r.grey);
    EXPECT_EQ(dac(), r.grey ? greyOf(real) : real);
    EXPECT_EQ(worldPalette, r.grey ? greyOf(real) : real);
    EXPECT_EQ(homeCell(), r.grey ? TileNothing : TileBonus);

    if (r.takenAtStep == BonusLyingTicks) homeCell() = TileNothing;
    stepBonus(1);
    EXPECT_EQ(level->bonusItem, nullptr);
    EXPECT_EQ(homeCell(), TileNibblotHome);
    EXPECT_EQ(homePixel(), tileColour(TileNibblotHome));
    EXPECT_EQ(dac(), real);
    EXPECT_EQ(worldPalette, real);
    EXPECT_FALSE(paletteSaved);
  }
}

TEST_F(BonusTest, ABonusPlacedUnderACentredNibblotIsTakenOnTheSameTick) {
  auto n = std::make_unique<TestActor>(*level, level->nibblotHome, DirNone, NibblotPassable);
  TestActor& nibblot = *n;
  level->AddActor(std::move(n), true);
  nibblot.onStep = eatBonus;
  nibblot.catchAtTick = 0;
  // The roll of the first tick places the bonus before Nibblot steps; the item's own step sees
  // the cell eaten.
  EXPECT_EQ(level->Run(), RunCaught);
  ASSERT_NE(bonus(), nullptr);
  EXPECT_TRUE(bonus()->eaten);
  EXPECT_EQ(dac(), greyOf(real));

  nibblot.catchAtTick = BonusGreyTicks - 1;
  EXPECT_EQ(level->Run(), RunCaught);
  ASSERT_NE(bonus(), nullptr);  // a bonus roll came in between and was skipped
  EXPECT_EQ(dac(), greyOf(real));

  nibblot.catchAtTick = BonusGreyTicks;
  EXPECT_EQ(level->Run(), RunCaught);
  EXPECT_EQ(level->bonusItem, nullptr);
  EXPECT_EQ(homeCell(), TileNibblotHome);
  EXPECT_EQ(dac(), real);
  EXPECT_EQ(worldPalette, real);
}

TEST_F(BonusTest, ASecondBonusOfferedToATakenSlotLeavesMazeAndColoursAsTheyWere) {
  const struct {
    const char* name;
    bool taken;
    TileCode cell;
  } rows[] = {{"lying", false, TileBonus}, {"grey phase", true, TileNothing}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    level = std::make_unique<BonusLevel>(LevelCapacity, maze);
    level->ScanMaze();
    resetSavedPalette();
    loadColours(real);
    place();
    BonusItem* first = bonus();
    if (r.taken) homeCell() = TileNothing;
    stepBonus(1);
    const Palette before = dac();

    level->TrySpawnBonus();
    EXPECT_EQ(bonus(), first);
    EXPECT_EQ(first->eaten, r.taken);
    EXPECT_EQ(homeCell(), r.cell);
    EXPECT_EQ(homePixel(), tileColour(r.cell));
    EXPECT_EQ(dac(), before);
    EXPECT_EQ(paletteSaved, r.taken);
  }
}

TEST_F(BonusTest, NoBonusIsPlacedWithoutANibblotHome) {
  maze = mazeFromText({"##########", "#.. .....M#"});
  level = std::make_unique<BonusLevel>(LevelCapacity, maze);
  level->ScanMaze();
  const MazeGrid before = maze;
  EXPECT_EQ(BonusItem::Place(*level), nullptr);
  level->TrySpawnBonus();
  EXPECT_EQ(level->bonusItem, nullptr);
  EXPECT_EQ(maze, before);
}

TEST_F(BonusTest, ThePowerEffectRotatesTheLoadedColoursEvery60TicksOverItsWorldsRanges) {
  const struct {
    const char* name;
    bool worldOne;
    std::vector<Range> ranges;
  } rows[] = {{"world 1", true, WorldOneRanges}, {"world 2", false, WorldTwoRanges}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    resetSavedPalette();
    loadColours(real);
    worldOne = r.worldOne;
    startPower();

    stepEffect(PowerEffectPeriod - 1);
    EXPECT_EQ(dac(), real);
    stepEffect(1);
    const Palette once = rotatedOnce(real, r.ranges);
    EXPECT_EQ(dac(), once);
    EXPECT_EQ(worldPalette, real);
    stepEffect(PowerEffectPeriod - 1);
    EXPECT_EQ(dac(), once);
    stepEffect(1);
    EXPECT_EQ(dac(), rotatedOnce(once, r.ranges));

    // A later Cracker's effect is turned away; its end puts the unrotated colours back, and the
    // running effect keeps its count and rotates on from there.
    stepEffect(PowerEffectPeriod / 2);
    startPower();
    EXPECT_EQ(dac(), real);
    EXPECT_FALSE(paletteSaved);
    stepEffect(PowerEffectPeriod / 2);
    EXPECT_EQ(dac(), once);

    level->ClearScreenEffect();
    EXPECT_EQ(dac(), real);
    EXPECT_EQ(worldPalette, real);
    EXPECT_FALSE(paletteSaved);
  }
  // Each effect keeps the colours loaded when it starts: the next world's come back after it.
  Palette other = real;
  std::reverse(other.begin(), other.end());
  loadColours(other);
  startPower();
  stepEffect(PowerEffectPeriod);
  level->ClearScreenEffect();
  EXPECT_EQ(dac(), other);
  EXPECT_EQ(worldPalette, other);
}

TEST_F(BonusTest, BonusAndPowerOverlapInEitherOrderAndTheRealColoursComeBackAtTheFirstEnd) {
  const struct {
    const char* name;
    bool powerFirst;
    bool powerEndsFirst;
  } rows[] = {{"power, bonus, power ends, grey ends", true, true},
              {"power, bonus, grey ends, power ends", true, false},
              {"bonus, power, power ends, grey ends", false, true},
              {"bonus, power, grey ends, power ends", false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    level = std::make_unique<BonusLevel>(LevelCapacity, maze);
    level->ScanMaze();
    resetSavedPalette();
    loadColours(real);
    worldOne = true;
    const Palette grey = greyOf(real);

    place();
    if (r.powerFirst) {
      startPower();
      stepEffect(PowerEffectPeriod);
      EXPECT_EQ(dac(), rotatedOnce(real, WorldOneRanges));
    }
    homeCell() = TileNothing;
    stepBonus(1);
    EXPECT_EQ(dac(), grey);  // the grey load replaces the rotated colours
    if (!r.powerFirst) startPower();
    EXPECT_EQ(savedPalette, real);  // never the grey ones
    stepEffect(PowerEffectPeriod);
    EXPECT_EQ(dac(), rotatedOnce(grey, WorldOneRanges));

    if (r.powerEndsFirst) {
      level->ClearScreenEffect();
      ASSERT_NE(bonus(), nullptr);
      EXPECT_TRUE(bonus()->eaten);
    } else {
      stepBonus(BonusGreyTicks);
      EXPECT_EQ(level->bonusItem, nullptr);
    }
    EXPECT_EQ(dac(), real);
    EXPECT_EQ(worldPalette, real);

    if (r.powerEndsFirst) {
      stepBonus(BonusGreyTicks);
      EXPECT_EQ(level->bonusItem, nullptr);
      EXPECT_EQ(dac(), real);
    } else {
      stepEffect(PowerEffectPeriod);
      EXPECT_EQ(dac(), rotatedOnce(real, WorldOneRanges));
      level->ClearScreenEffect();
      EXPECT_EQ(dac(), real);
    }
    EXPECT_EQ(worldPalette, real);
    EXPECT_EQ(homeCell(), TileNibblotHome);
    EXPECT_FALSE(paletteSaved);
  }
}

TEST_F(BonusTest, DestroyingTheLevelPutsBackTheHomeCellAndTheColoursInEveryState) {
  const struct {
    const char* name;
    bool bonus;
    bool taken;
    bool power;
  } rows[] = {{"bonus lying", true, false, false},
              {"grey phase", true, true, false},
              {"grey phase in power mode", true, true, true},
              {"bonus lying in power mode", true, false, true},
              {"power mode", false, false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    level = std::make_unique<BonusLevel>(LevelCapacity, maze);
    level->ScanMaze();
    resetSavedPalette();
    loadColours(real);
    worldOne = false;
    if (r.bonus) place();
    if (r.power) startPower();
    if (r.taken) homeCell() = TileNothing;
    stepBonus(1);
    stepEffect(PowerEffectPeriod);
    EXPECT_EQ(dac() != real, r.taken || r.power);
    EXPECT_EQ(homeCell(), r.bonus ? (r.taken ? TileNothing : TileBonus) : TileNibblotHome);

    level.reset();
    EXPECT_EQ(homeCell(), TileNibblotHome);
    EXPECT_EQ(homePixel(), tileColour(TileNibblotHome));
    EXPECT_EQ(dac(), real);
    EXPECT_EQ(worldPalette, real);
    EXPECT_FALSE(paletteSaved);
  }
}

}  // namespace
}  // namespace nib
