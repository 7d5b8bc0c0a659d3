// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp 4:3 picture drawn on the CPU: each source pixel becomes a whole block of output
// pixels, and only the output rows and columns that straddle two source pixels are blended. The
// same picture as scaling nearest-neighbour to the next whole multiple and then linearly to the
// window, at a fraction of the work: the blend weights are worked out once per size, the colour
// table once per frame, and rows that repeat are copied.
#pragma once

#include <cstdint>
#include <vector>

#include "host/frame_render.h"
#include "host/picture_layout.h"

namespace nib {

class SharpScaler {
 public:
  // Output rows [y0, y1) that a draw changed.
  struct Span {
    int y0, y1;
  };

  // Draws the frame's picture into `out` (0xFFRRGGBB pixels, `pitch` pixels a row, outW x outH)
  // at its letterboxed place; the bars around it are not touched. Unless `whole`, only the rows
  // whose source changed since the last draw are drawn: the buffer must then still hold what
  // that draw left. `retraces` gives the blink phase of the text screen.
  const std::vector<Span>& draw(const ShownFrame& frame, std::uint64_t retraces, std::uint32_t* out,
                                int pitch, int outW, int outH, bool whole);

  // Where the picture went in the last draw.
  const PictureLayout& layout() const { return layout_; }

 private:
  // For one output column (or row): the source pixel it shows and how much of the next one is
  // blended in, out of 256 (0 for the whole-pixel columns).
  struct Tap {
    int source;
    std::uint32_t weight;
  };
  static void makeTaps(int outSize, int sourceSize, int scale, std::vector<Tap>& taps);
  void findChangedTextRows(const ShownFrame& frame, std::uint64_t retraces, bool whole);
  const std::uint32_t* scaledRow(int sourceRow);

  PictureLayout layout_;
  int outW_ = -1, outH_ = -1, sourceW_ = 0, sourceH_ = 0;
  std::vector<Tap> columns_, rows_;
  // The source as 32-bit pixels, and as it was at the last draw, to find the changed rows.
  std::vector<std::uint32_t> source_, previous_;
  // The text screen is kept in source_ alone and redrawn by cell rows whose key changed: a
  // blink or a typed line costs a row, not the whole screen.
  std::vector<TextRowKey> textKeys_;
  bool textKept_ = false;
  std::vector<bool> changedRows_;
  // Two source rows scaled across, the ones the last output row used.
  std::vector<std::uint32_t> scaled_[2];
  int scaledRowOf_[2] = {-1, -1};
  std::vector<Span> spans_;
};

}  // namespace nib
