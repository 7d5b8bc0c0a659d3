// SPDX-License-Identifier: GPL-2.0-or-later
// The frame, the text screen, the retrace waits, the delay and the small utilities.
#include "screen/video.h"

#include <algorithm>

#include "host/frame_render.h"
#include "machine/bits.h"
#include "machine/heap_model.h"
#include "machine_fixture.h"
#include "screen/timing.h"

namespace nib {
namespace {

using VideoTest = MachineTest;

// Every coordinate is written before the whole frame is scanned, so a write that wraps onto
// another row is caught as well as one past the end. As a plain offset, (320, 0) is 320, the first
// pixel of row 1, and (1000, 3) is 1960, so checking the offset alone would let both through.
TEST_F(VideoTest, PixelWritesOutsideTheFrameAreDropped) {
  setBiosVideoMode(BiosModeGraphics);
  struct Row {
    std::uint16_t x, y;
  } outside[] = {{320, 0}, {0, 200}, {319, 200}, {65535, 65535}, {1000, 3}};
  for (const Row& r : outside) putPixel13(r.x, r.y, 9);
  EXPECT_TRUE(std::all_of(machine.display.frame.begin(), machine.display.frame.end(),
                          [](std::uint8_t p) { return p == 0; }));
  putPixel13(319, 199, 7);
  putPixel13(3, 2, 5);
  // Row 199 times 320 plus column 319 is 63999, the last byte of the frame, so the bounds must
  // still admit the far corner.
  EXPECT_EQ(machine.display.frame[63999], 7);
  EXPECT_EQ(machine.display.frame[2 * 320 + 3], 5);
}

TEST_F(VideoTest, PixelProcsFollowTheMode) {
  setBiosVideoMode(BiosModeGraphics);
  putPixelProc(10, 20, 33);
  EXPECT_EQ(getPixelProc(10, 20), 33);
  // The procs are plain variables a caller may repoint. Only the write side is replaced here, so
  // the result is read from the frame directly.
  putPixelProc = putPixel13;
  putPixelProc(11, 20, 34);
  EXPECT_EQ(machine.display.frame[20 * 320 + 11], 34);
  machine.display.setMode(VideoMode::Planar);
  // 637 is 4 * 159 + 1: the remainder picks plane 1 and the quotient the byte within the 160-byte
  // row.
  biosPutPixel(637, 399, 12);  // plane 1, byte 160 * 399 + 159
  EXPECT_EQ(machine.display.planes[1][160 * 399 + 159], 12);
  EXPECT_EQ(biosGetPixel(637, 399), 12);
}

TEST_F(VideoTest, ClearScreenAndTextScreenFillEverythingShown) {
  setBiosVideoMode(BiosModeGraphics);
  clearScreen13(42);
  EXPECT_EQ(std::count(machine.display.frame.begin(), machine.display.frame.end(), 42), 64000);
  setBiosVideoMode(BiosModeText);
  clearTextScreen(0xB1, 0x1E);
  int cells = 0;
  for (int i = 0; i < TextBytes; i += 2) {
    // A cell is a character byte followed by its attribute, and counts only when both match.
    cells += machine.display.text[i] == 0xB1 && machine.display.text[i + 1] == 0x1E;
  }
  EXPECT_EQ(cells, 2000);
}

TEST_F(VideoTest, TextCellsLandAtRowTimes160PlusColumnTimes2) {
  writeTextCell(79, 24, 'Z', 0x4E);
  writeTextCell(1, 2, 'a', 0x07);
  // Unchecked, column 80 of row 0 would be offset 160, the first cell of row 1. Row 25 would begin
  // at 4000, just past the last cell.
  writeTextCell(80, 0, 'X', 0x07);  // beyond the row: dropped
  writeTextCell(0, 25, 'X', 0x07);
  EXPECT_EQ(machine.display.text[3998], 'Z');
  EXPECT_EQ(machine.display.text[3999], 0x4E);
  EXPECT_EQ(machine.display.text[2 * 160 + 2], 'a');
  EXPECT_EQ(std::count(machine.display.text.begin(), machine.display.text.end(), 'X'), 0);
}

TEST_F(VideoTest, ModeSetClearsTheScreenAndResetsTheCursor) {
  writeTextCell(5, 5, 'Q', 0x1F);
  // Shape, position, a cell and later a pixel are all changed first, so that each check below can
  // tell a reset from a value that was never touched.
  setCursorShape(32, 32);
  setCursorPosition(0, 8);
  setBiosVideoMode(BiosModeGraphics);
  putPixel13(1, 1, 1);
  setBiosVideoMode(BiosModeText);
  EXPECT_EQ(machine.display.text[5 * 160 + 10], ' ');
  EXPECT_EQ(machine.display.text[5 * 160 + 11], 0x07);
  EXPECT_EQ(machine.display.cursorTop, 6);
  EXPECT_EQ(machine.display.cursorRow, 0);
  setBiosVideoMode(BiosModeGraphics);
  // Offset 321 is pixel (1, 1), set before the switch to text and back.
  EXPECT_EQ(machine.display.frame[321], 0);
}

TEST_F(VideoTest, RetraceWaitsFollowTheSeventyHertzClock) {
  // From outside a retrace and from inside one, the start wait goes to the next retrace start.
  machine.sleepUntil(retraceStart(3) + 5000);
  waitRetraceStart();
  EXPECT_EQ(machine.now(), retraceStart(4));
  EXPECT_TRUE(machine.inRetrace());
  // The clock now stands exactly on a retrace start. The wait must still move on a whole period,
  // or a loop of waits would spin without time passing.
  waitRetraceStart();
  EXPECT_EQ(machine.now(), retraceStart(5));
  // The end wait leaves a retrace, and returns at once outside one.
  waitRetraceEnd();
  EXPECT_EQ(machine.now(), retraceStart(5) + RetraceLengthMicros);
  EXPECT_FALSE(machine.inRetrace());
  waitRetraceEnd();
  EXPECT_EQ(machine.now(), retraceStart(5) + RetraceLengthMicros);
}

TEST_F(VideoTest, DelayLastsItsMillisecondsAndZeroReturnsAtOnce) {
  const std::uint64_t t0 = machine.now();
  delay(0);
  EXPECT_EQ(machine.now(), t0);
  delay(1);
  EXPECT_EQ(machine.now(), t0 + 1000);
  delay(1500);
  // The delays add up: 1000 microseconds from the first, 1500000 from the second.
  EXPECT_EQ(machine.now(), t0 + 1501000);
}

TEST(Clock, RetraceAndBiosTickRatesComeFromOneBase) {
  EXPECT_EQ(retraceIndex(retraceStart(70)), 70u);
  EXPECT_EQ(retraceStart(70), 1000000u);
  // One microsecond before a start still belongs to the previous retrace, even where the start is
  // not a whole number of microseconds.
  EXPECT_EQ(retraceIndex(retraceStart(123456) - 1), 123455u);
  EXPECT_EQ(biosTickCount(3600ull * 1000000), 65543u);  // 18.2065 ticks a second for an hour
  // One tick lasts about 54925.5 microseconds, so the first falls between these two values.
  EXPECT_EQ(biosTickCount(54925), 0u);
  EXPECT_EQ(biosTickCount(54926), 1u);
}

TEST_F(VideoTest, FramesArePresentedAtRetracesWhileTheProgramWaits) {
  setBiosVideoMode(BiosModeGraphics);
  putPixel13(0, 0, 3);
  // Counted after the mode set, so that frames presented earlier do not help meet the bound.
  const std::size_t before = backend.frameHashes().size();
  delay(100);  // seven retraces pass
  EXPECT_GE(backend.frameHashes().size(), before + 7);
  EXPECT_EQ(backend.lastPresented().memory[0], 3);
}

TEST(DacColour, SixBitsBecomeTheNearestEightBitValue) {
  for (int v = 0; v < 64; ++v) {
    // Adding 0.5 before truncating rounds to nearest: 32 gives 129.52 and so 130. Full scale 63
    // must reach 255, where a plain shift by two would stop at 252.
    const int nearest = static_cast<int>(v * 255.0 / 63.0 + 0.5);
    EXPECT_EQ(dacTo8Bit(static_cast<std::uint8_t>(v)), nearest) << v;
  }
}

TEST(TestBit, ReadsOneBitOfSixteen) {
  struct Row {
    std::uint16_t value;
    unsigned bit;
    bool set;
  } rows[] = {{0x8000, 15, true}, {0x7FFF, 15, false}, {0x0001, 0, true},
              {0x0002, 0, false}, {0xFFFF, 16, false}, {0x0100, 8, true}};
  // Bit 16 of 0xFFFF must read as clear: an index past the word may not wrap round to bit 0.
  for (const Row& r : rows) EXPECT_EQ(testBit(r.value, r.bit), r.set) << r.value << " " << r.bit;
}

using SafeAlloc = ProgramStateTest;  // the limit set here must not reach the next test

TEST_F(SafeAlloc, AnswersNullBeyondTheLargestFreeBlock) {
  limitHeapForTesting(1000, 5000);
  void* fits = safeAlloc(1000);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(safeAlloc(1001), nullptr);
  safeFree(fits);
  // Lifts the 1000-byte limit, under which the 65535-byte request below would be refused like the
  // one for 1001.
  resetHeapModel();
  void* big = safeAlloc(65535);
  EXPECT_NE(big, nullptr);
  safeFree(big);
}

}  // namespace
}  // namespace nib
