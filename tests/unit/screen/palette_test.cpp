// Palette loads, fades and rotation on the DAC.
#include "screen/palette.h"

#include "machine_fixture.h"

namespace nib {
namespace {

using PaletteTest = MachineTest;

// Checks the fade arithmetic on plain palettes, without a machine, and the palette operations on
// the DAC of a headless one. The DAC tests load a known palette, run one operation and read the
// whole DAC back, so entries that should not change can be checked as well. Palettes are flat
// arrays of three components per entry, so entry n starts at 3 * n.
Palette filled(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Palette p;
  fillPalette(p, r, g, b);
  return p;
}

TEST(SmoothFadePeriod, MatchesTheWorkedFigures) {
  struct Row {
    int span, difference, period;
  } rows[] = {{255, 63, 4}, {255, -63, 4}, {255, 32, 8}, {255, 2, 128}, {255, -1, 255},
              {255, 0, 0},  {10, 30, 0},   {10, 20, 1},  {3, 2, 2}};
  // The figures are the span divided by the size of the difference, rounded to the nearest whole
  // number with halves going up: 255 / 32 = 7.97 gives 8, 10 / 20 gives 1 and 10 / 30 gives 0. The
  // sign has no effect, and a difference of 0 gives 0.
  for (const Row& r : rows) {
    EXPECT_EQ(smoothFadePeriod(static_cast<std::uint8_t>(r.span), r.difference), r.period)
        << "span " << r.span << " difference " << r.difference;
  }
}

TEST(SmoothFade, WorkedExampleFromBlackTo63_32_1) {
  const Palette black = filled(0, 0, 0);
  const Palette target = filled(63, 32, 1);
  SmoothFade fade(black, target, 0, 255);
  std::vector<int> red, green, blue;
  for (int s = 1; s <= 63; ++s) {
    fade.step(s);
    red.push_back(fade.working()[0]);
    green.push_back(fade.working()[1]);
    blue.push_back(fade.working()[2]);
  }
  // Red (period 4) moves at step 3 and at steps 5..63.
  EXPECT_EQ(red[1], 0);
  // Index s - 1 holds the value after step s, so this is step 3.
  EXPECT_EQ(red[2], 1);
  EXPECT_EQ(red[3], 1);
  EXPECT_EQ(red[4], 2);
  // One move at step 3 and 59 at steps 5..63 make 60, three short of the target; the steps alone
  // need not arrive.
  EXPECT_EQ(red[62], 60);
  // Green (period 8) reaches its target before the last step.
  EXPECT_EQ(green[61], 32);
  // Blue (period 255) moves at step 2.
  EXPECT_EQ(blue[0], 0);
  EXPECT_EQ(blue[1], 1);
  // Every entry follows the same course.
  EXPECT_EQ(fade.working()[3 * 200], 60);
}

TEST_F(PaletteTest, SmoothFadeEndsExactlyOnTheWholeTarget) {
  setPalette(filled(0, 0, 0));
  Palette target = filled(63, 32, 1);
  target[3 * 250] = 17;  // outside the faded range, set only by the final load
  fadePaletteSmooth(target, 0, 200, 0);
  Palette dac;
  readPalette(dac);
  // Red stops short of 63 by steps alone, and entry 250 is outside 0..200, so equality needs the
  // whole target loaded at the end.
  EXPECT_EQ(dac, target);
}

TEST(SmoothFade, ShortRangeOrReversedRangeLeavesColoursUntilTheFinalLoad) {
  const Palette black = filled(0, 0, 0);
  const Palette target = filled(40, 63, 30);
  struct Row {
    int first, last;
  } rows[] = {{10, 12}, {200, 100}};
  // For 10..12 the span of 2 is so small against differences of 30 to 63 that each period rounds
  // to 0, which means no movement. The range 200..100 contains no entries.
  for (const Row& r : rows) {
    SmoothFade fade(black, target, static_cast<std::uint8_t>(r.first),
                    static_cast<std::uint8_t>(r.last));
    for (int s = 1; s <= 63; ++s) fade.step(s);
    EXPECT_EQ(fade.working(), black) << r.first << ".." << r.last;
  }
}

TEST_F(PaletteTest, FadeReachesTargetInSixtyFourFramesAndKeepsOtherEntries) {
  setPalette(filled(0, 0, 0));
  const Palette target = filled(63, 20, 5);
  const std::uint64_t startFrame = retraceIndex(machine.now());
  fadePalette(target, 0, 240, 0);
  // Counted from the frame in which the fade began, so the check doesn't depend on where the clock
  // stood.
  EXPECT_EQ(retraceIndex(machine.now()), startFrame + 64);
  Palette dac;
  readPalette(dac);
  for (int i = 0; i < 256; ++i) {
    // The last index is part of the range: entry 240 fades and 241 stays black.
    const bool faded = i <= 240;
    EXPECT_EQ(dac[3 * i], faded ? 63 : 0) << "entry " << i;
    EXPECT_EQ(dac[3 * i + 1], faded ? 20 : 0) << "entry " << i;
  }
}

TEST_F(PaletteTest, StepMovesOneUnitTowardTheTargetInRangeOnly) {
  Palette start = filled(30, 30, 30);
  setPalette(start);
  const Palette target = filled(40, 30, 0);
  stepPaletteToward(target, 5, 6);
  Palette dac;
  readPalette(dac);
  EXPECT_EQ(dac[3 * 5], 31);
  EXPECT_EQ(dac[3 * 5 + 1], 30);
  EXPECT_EQ(dac[3 * 6 + 2], 29);
  // Entries 4 and 7 border the range 5..6. Their targets differ from 30 too, so only the range
  // keeps them still.
  EXPECT_EQ(dac[3 * 4], 30);
  EXPECT_EQ(dac[3 * 7 + 2], 30);
}

TEST_F(PaletteTest, RotateMovesColoursOneEntryAndWrapsTheEnd) {
  struct Row {
    int first, last;
    bool down;
  } rows[] = {{21, 31, true}, {160, 165, false}, {0, 255, true}};
  for (const Row& r : rows) {
    Palette before;
    for (int i = 0; i < 256; ++i) {
      // The first two components together are different for every entry, so a colour taken from
      // the wrong place can't match by chance. All values stay below 64, which the DAC keeps
      // unchanged.
      before[3 * i] = static_cast<std::uint8_t>(i % 64);
      before[3 * i + 1] = static_cast<std::uint8_t>((i / 4) % 64);
      before[3 * i + 2] = static_cast<std::uint8_t>(63 - i % 64);
    }
    setPalette(before);
    rotatePalette(static_cast<std::uint8_t>(r.first), static_cast<std::uint8_t>(r.last), r.down);
    Palette after;
    readPalette(after);
    for (int i = 0; i < 256; ++i) {
      int from = i;
      if (i >= r.first && i <= r.last) {
        if (r.down) {
          // Down over 21..31: entry 21 takes the colour of 22, and 31 takes the old colour of 21.
          from = i == r.last ? r.first : i + 1;
        } else {
          // Up over 160..165: entry 161 takes the colour of 160, and 160 takes the old colour of
          // 165.
          from = i == r.first ? r.last : i - 1;
        }
      }
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(after[3 * i + c], before[3 * from + c])
            << "entry " << i << " of " << r.first << ".." << r.last;
      }
    }
  }
}

TEST_F(PaletteTest, DacKeepsSixBitsOfEachComponent) {
  setPaletteEntry(9, 0x7F, 0x40, 0xFF);
  Palette dac;
  readPalette(dac);
  // The top two bits are dropped, not clamped: 0x7F becomes 0x3F, but 0x40 becomes 0. Entry 9
  // starts at byte 27.
  EXPECT_EQ(dac[27], 0x3F);
  EXPECT_EQ(dac[28], 0x00);
  EXPECT_EQ(dac[29], 0x3F);
}

}  // namespace
}  // namespace nib
