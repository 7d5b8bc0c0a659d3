// SPDX-License-Identifier: GPL-2.0-or-later
// When a presenting thread draws: a new frame, a changed window, or the next blink phase of the
// frame it drew last. The window thread (when it draws itself) and the render thread each keep
// one, so that both ways decide the same.
#pragma once

#include <cstdint>

#include "host/frame_render.h"
#include "host/sdl/window_shared.h"

namespace nib {

class FrameSchedule {
 public:
  struct Turn {
    bool draw = false;           // something is to be drawn now
    bool windowChanged = false;  // since the last drawing
    std::uint64_t retraces = 0;  // displayed frames since the start, for the blink
    int outW = 0, outH = 0;      // the drawable's size
  };

  // With shared.mutex held: what to draw now, `retraces` displayed frames after the start (as
  // shared.retraces() counts them); takes a copy of a new frame.
  Turn next(const WindowShared& shared, std::uint64_t retraces);
  // Once the turn's picture is drawn.
  void drawn(std::uint64_t retraces);
  // When the drawn frame's blink changes next after `retraces`, in microseconds of the machine's
  // clock (add shared.base for the monotonic clock's); 0 when nothing blinks.
  std::uint64_t nextBlinkAt(std::uint64_t retraces) const;
  // The next turn draws the frame in full, as after a change of presenter.
  void drawAgain() { seenFrame_ = 0; }

  const ShownFrame& frame() const { return frame_; }
  std::uint64_t frameSequence() const { return seenFrame_; }

 private:
  ShownFrame frame_;
  bool haveFrame_ = false;
  std::uint64_t seenFrame_ = 0, seenWindow_ = ~0ull, drawnPhase_ = ~0ull;
};

}  // namespace nib
