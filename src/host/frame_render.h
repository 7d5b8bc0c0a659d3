// SPDX-License-Identifier: GPL-2.0-or-later
// What a monitor shows of the display: the mode's memory turned into 32-bit pixels, as the VGA
// drew it (the text screen in 9-dot cells with blinking, the frames through the DAC).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/display.h"

namespace nib {

// The part of the display that one mode shows, copied at a retrace.
struct ShownFrame {
  VideoMode mode = VideoMode::Text;
  std::vector<std::uint8_t> memory;  // text cells, the 320x200 frame, or 640x400 flattened
  DacTable dac{};
  std::uint8_t cursorColumn = 0, cursorRow = 0, cursorTop = 0x20, cursorBottom = 0;
};

void captureShown(const Display& display, ShownFrame& out);

// What a display showed when it was last published, to tell a frame that changes something
// from one that would only show the same picture again.
class ShownSnapshot {
 public:
  // True, keeping the display's state, when it shows anything else than the state kept: the
  // mode's memory, the colour table (not on the text screen, whose colours are fixed) or the
  // text cursor.
  bool update(const Display& display);

 private:
  bool any_ = false;
  VideoMode mode_ = VideoMode::Text;
  std::vector<std::uint8_t> memory_;
  DacTable dac_{};
  std::uint8_t cursor_[4] = {};
};

// Size in pixels of what a mode shows: 720x400 text, 320x200 or 640x400 graphics.
int shownWidth(VideoMode mode);
int shownHeight(VideoMode mode);

// The text colours as the VGA's default attribute palette shows them.
std::uint32_t textColour(int index);

// Renders to 0xAARRGGBB pixels, row by row. `retraces` counts displayed frames, for the blink
// of characters (32-frame cycle) and the cursor (16-frame cycle).
void renderShown(const ShownFrame& frame, std::uint64_t retraces, std::vector<std::uint32_t>& out);

// Renders the text screen's cell rows [firstRow, lastRow) into `out`, which already holds the
// whole 720 x 400 picture: a blink redraws only the rows that blink.
void renderTextRows(const ShownFrame& frame, std::uint64_t retraces, int firstRow, int lastRow,
                    std::vector<std::uint32_t>& out);
// What one cell row of the text screen shows at `retraces`, as bytes: equal keys, equal pixels.
using TextRowKey = std::array<std::uint8_t, TextColumns * 2 + 5>;
TextRowKey textRowKey(const ShownFrame& frame, std::uint64_t retraces, int row);

// How many displayed frames the picture stays the same while nothing is drawn: 8 with a visible
// cursor, 16 with only blinking characters, 0 when nothing blinks.
int blinkPeriod(const ShownFrame& frame);

}  // namespace nib
