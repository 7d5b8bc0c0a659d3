// The one face of the ways frames reach the window: drawn on the CPU into the window's surface,
// through an SDL renderer, or with OpenGL on a render thread of its own.
#pragma once

#include <cstdint>

#include "host/frame_render.h"

namespace nib {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Draws the frame as it looks `retraces` displayed frames after the start (the blink phase)
  // and shows it in an output of outW x outH pixels. `windowChanged` after a resize or an
  // expose, when the whole window must be drawn again. False when nothing on screen changed,
  // so nothing was shown.
  virtual bool draw(const ShownFrame& frame, std::uint64_t retraces, bool windowChanged, int outW,
                    int outH) = 0;
};

}  // namespace nib
