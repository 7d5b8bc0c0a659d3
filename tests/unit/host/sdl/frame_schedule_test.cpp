// SPDX-License-Identifier: GPL-2.0-or-later
// When a presenting thread draws: a new frame at once, a changed window once there is a frame,
// a blinking screen at each change of its phase and not between, and a still one never again.
#include "host/sdl/frame_schedule.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace nib {
namespace {

ShownFrame textFrame(std::uint8_t attribute, bool cursor) {
  ShownFrame f;
  f.mode = VideoMode::Text;
  f.memory.assign(TextBytes, 0);
  for (std::size_t i = 1; i < f.memory.size(); i += 2) f.memory[i] = attribute;
  if (cursor) {
    f.cursorTop = 6;
    f.cursorBottom = 7;
  }
  return f;
}

void publish(WindowShared& shared, const ShownFrame& frame) {
  shared.frame = frame;
  ++shared.frameSequence;
}

TEST(FrameSchedule, DrawsWhatIsNewAndEachBlinkPhaseOnce) {
  WindowShared shared;
  FrameSchedule schedule;
  ++shared.windowSequence;
  EXPECT_FALSE(schedule.next(shared, 0).draw) << "a window with no frame yet";

  publish(shared, textFrame(0x07, false));
  FrameSchedule::Turn turn = schedule.next(shared, 0);
  EXPECT_TRUE(turn.draw);
  EXPECT_TRUE(turn.windowChanged) << "the first frame learns of the window change it waited for";
  schedule.drawn(0);
  EXPECT_FALSE(schedule.next(shared, 500).draw) << "a still frame is not drawn again";
  EXPECT_EQ(schedule.nextBlinkAt(500), 0u);

  ++shared.windowSequence;
  turn = schedule.next(shared, 501);
  EXPECT_TRUE(turn.draw && turn.windowChanged);
  schedule.drawn(501);
  EXPECT_FALSE(schedule.next(shared, 502).windowChanged);

  // Blinking characters turn every 16 retraces; the cursor every 8.
  struct Row {
    bool cursor;
    std::uint64_t period;
  } rows[] = {{false, 16}, {true, 8}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.period);
    publish(shared, textFrame(0x87, r.cursor));
    ASSERT_TRUE(schedule.next(shared, 3 * r.period + 1).draw);
    schedule.drawn(3 * r.period + 1);
    EXPECT_FALSE(schedule.next(shared, 4 * r.period - 1).draw) << "the same phase";
    EXPECT_EQ(schedule.nextBlinkAt(3 * r.period + 1), retraceStart(4 * r.period));
    turn = schedule.next(shared, 4 * r.period);
    EXPECT_TRUE(turn.draw) << "the next phase";
    EXPECT_FALSE(turn.windowChanged);
    schedule.drawn(4 * r.period);
  }
}

TEST(FrameSchedule, DrawingAgainRedrawsTheFrameAfterAChangeOfPresenter) {
  WindowShared shared;
  FrameSchedule schedule;
  publish(shared, textFrame(0x07, false));
  ASSERT_TRUE(schedule.next(shared, 0).draw);
  schedule.drawn(0);
  schedule.drawAgain();
  EXPECT_TRUE(schedule.next(shared, 1).draw);
}

}  // namespace
}  // namespace nib
