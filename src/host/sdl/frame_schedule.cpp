// SPDX-License-Identifier: GPL-2.0-or-later
// The one rule for when a frame is drawn.
#include "host/sdl/frame_schedule.h"

namespace nib {

FrameSchedule::Turn FrameSchedule::next(const WindowShared& shared, std::uint64_t retraces) {
  Turn turn;
  const bool newFrame = shared.frameSequence != seenFrame_;
  const bool newWindow = shared.windowSequence != seenWindow_;
  turn.retraces = retraces;
  const std::uint64_t period = haveFrame_ ? static_cast<std::uint64_t>(blinkPeriod(frame_)) : 0;
  const bool newPhase = period != 0 && turn.retraces / period != drawnPhase_;
  // A window change waits for the first frame: there is nothing to draw into it before.
  if (!newFrame && !(haveFrame_ && (newWindow || newPhase))) return turn;
  if (newFrame) {
    frame_ = shared.frame;
    seenFrame_ = shared.frameSequence;
    haveFrame_ = true;
  }
  seenWindow_ = shared.windowSequence;
  turn.draw = true;
  turn.windowChanged = newWindow;
  turn.outW = shared.outputW;
  turn.outH = shared.outputH;
  return turn;
}

void FrameSchedule::drawn(std::uint64_t retraces) {
  const auto period = static_cast<std::uint64_t>(blinkPeriod(frame_));
  drawnPhase_ = period != 0 ? retraces / period : 0;
}

std::uint64_t FrameSchedule::nextBlinkAt(std::uint64_t retraces) const {
  const std::uint64_t period = haveFrame_ ? static_cast<std::uint64_t>(blinkPeriod(frame_)) : 0;
  if (period == 0) return 0;
  return retraceStart((retraces / period + 1) * period);
}

}  // namespace nib
