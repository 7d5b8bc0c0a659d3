// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler: blend taps per output column and row, changed rows found by comparing the
// source with the one drawn before.
#include "host/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nib {

namespace {

// a and b mixed, `w` of 256 parts b, rounded; the alpha byte is set.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  // Red and blue share one multiplication. The weights add up to 256, so a channel reaches at most
  // 255 * 256 + 128, which fits in 16 bits and cannot carry into its neighbour. Mixing 0 and 255
  // with w = 128 gives 32768 >> 8 = 128.
  const std::uint32_t rb =
      (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w + 0x8000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace

// Each output pixel's centre is sampled linearly in the whole-multiple picture, as a GPU samples
// a texture; where both neighbours come from one source pixel the blend is a plain copy.
void SharpScaler::makeTaps(int outSize, int sourceSize, int scale, std::vector<Tap>& taps) {
  taps.assign(static_cast<std::size_t>(std::max(outSize, 0)), Tap{0, 0});
  const int mid = sourceSize * scale;
  for (int d = 0; d < outSize; ++d) {
    // Two source pixels at scale 3 make 6 columns; shown on 5, column 2 has u = 2.5 between
    // columns 2 and 3, which belong to pixels 0 and 1, so it gets source 0 with weight 128. Column
    // 1 has u = 1.3, inside pixel 0, and is a copy. The clamp keeps the edges from sampling
    // outside the picture.
    const double u = std::clamp((d + 0.5) * mid / outSize - 0.5, 0.0, mid - 1.0);
    const int i0 = static_cast<int>(u);
    const int i1 = std::min(i0 + 1, mid - 1);
    const int s0 = i0 / scale, s1 = i1 / scale;
    const long w = s1 != s0 ? std::lround((u - i0) * 256) : 0;
    Tap& t = taps[static_cast<std::size_t>(d)];
    // A weight that rounds to 256 becomes a plain copy of the next pixel. A nonzero weight thus
    // means that source + 1 exists, which the readers of the taps rely on.
    t.source = w >= 256 ? s1 : s0;
    t.weight = w >= 256 ? 0 : static_cast<std::uint32_t>(w);
  }
}

// Returns the row blended across to the output width, from one of two slots. The pointer stays
// good while the following row is fetched, because that replaces the other slot; a blended output
// row needs both at once.
const std::uint32_t* SharpScaler::scaledRow(int sourceRow) {
  for (int slot = 0; slot < 2; ++slot) {
    if (scaledRowOf_[slot] == sourceRow) return scaled_[slot].data();
  }
  // Rows are asked for top to bottom: the lower-numbered slot is the one done with.
  const int slot = scaledRowOf_[0] < scaledRowOf_[1] ? 0 : 1;
  scaledRowOf_[slot] = sourceRow;
  std::vector<std::uint32_t>& row = scaled_[slot];
  row.resize(columns_.size());
  const std::uint32_t* src = source_.data() + static_cast<std::size_t>(sourceRow) * sourceW_;
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const Tap t = columns_[x];
    row[x] = t.weight == 0 ? src[t.source] : mix(src[t.source], src[t.source + 1], t.weight);
  }
  return row.data();
}

// Marks the source rows that changed, then redraws the output rows that use them. The returned
// spans are reused by the next draw.
const std::vector<SharpScaler::Span>& SharpScaler::draw(const ShownFrame& frame,
                                                        std::uint64_t retraces, std::uint32_t* out,
                                                        int pitch, int outW, int outH, bool whole) {
  spans_.clear();
  const int w = shownWidth(frame.mode), h = shownHeight(frame.mode);
  if (w != sourceW_ || h != sourceH_ || outW != outW_ || outH != outH_) {
    sourceW_ = w;
    sourceH_ = h;
    outW_ = outW;
    outH_ = outH;
    layout_ = layoutPicture(outW, outH, w, h);
    makeTaps(layout_.w, w, layout_.scaleX, columns_);
    makeTaps(layout_.h, h, layout_.scaleY, rows_);
    // A new size moves the picture, so nothing in the buffer can be kept.
    whole = true;
  }
  if (layout_.w <= 0 || layout_.h <= 0) return spans_;
  const bool text = frame.mode == VideoMode::Text;
  if (text) {
    findChangedTextRows(frame, retraces, whole);
  } else {
    textKept_ = false;
    renderShown(frame, retraces, source_);
    // With no earlier picture of this size there is nothing to compare, and memcmp would read past
    // the end.
    whole = whole || previous_.size() != source_.size();
    changedRows_.assign(static_cast<std::size_t>(h), whole);
  }
  if (!whole && !text) {
    const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
    for (int y = 0; y < h; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      changedRows_[static_cast<std::size_t>(y)] =
          std::memcmp(source_.data() + at, previous_.data() + at, rowBytes) != 0;
    }
  }
  // The slots are known by row number alone, and the pixels behind a number may differ from the
  // last draw.
  scaledRowOf_[0] = scaledRowOf_[1] = -1;
  const std::size_t rowBytes = columns_.size() * sizeof(std::uint32_t);
  for (int dy = 0; dy < layout_.h; ++dy) {
    const Tap t = rows_[static_cast<std::size_t>(dy)];
    // A blended row depends on two source rows, so a change in either redraws it.
    const bool changed = changedRows_[static_cast<std::size_t>(t.source)] ||
                         (t.weight != 0 && changedRows_[static_cast<std::size_t>(t.source + 1)]);
    if (!changed) continue;
    const int y = layout_.y + dy;
    std::uint32_t* dest = out + static_cast<std::ptrdiff_t>(y) * pitch + layout_.x;
    if (t.weight == 0) {
      std::memcpy(dest, scaledRow(t.source), rowBytes);
    } else {
      const std::uint32_t* a = scaledRow(t.source);
      const std::uint32_t* b = scaledRow(t.source + 1);
      for (std::size_t x = 0; x < columns_.size(); ++x) dest[x] = mix(a[x], b[x], t.weight);
    }
    // Adjoining rows grow one span: changed rows 10, 11 and 13 give [10, 12) and [13, 14).
    if (!spans_.empty() && spans_.back().y1 == y) {
      spans_.back().y1 = y + 1;
    } else {
      spans_.push_back({y, y + 1});
    }
  }
  // The picture just drawn becomes the one to compare with, without a copy. Text must stay in
  // `source_`, where its unchanged rows are kept.
  if (!text) std::swap(source_, previous_);
  return spans_;
}

void SharpScaler::findChangedTextRows(const ShownFrame& frame, std::uint64_t retraces, bool whole) {
  constexpr int CellRows = 16;
  const std::size_t size = static_cast<std::size_t>(sourceW_) * static_cast<std::size_t>(sourceH_);
  // Decided before the resize, which would hide a difference in size. After a graphics draw
  // `source_` holds other pixels, so `textKept_` forces every row to be rendered.
  whole = whole || !textKept_ || source_.size() != size;
  source_.resize(size);
  textKeys_.resize(TextRows);
  changedRows_.assign(static_cast<std::size_t>(sourceH_), whole);
  for (int row = 0; row < TextRows; ++row) {
    const TextRowKey key = textRowKey(frame, retraces, row);
    if (!whole && key == textKeys_[static_cast<std::size_t>(row)]) continue;
    textKeys_[static_cast<std::size_t>(row)] = key;
    renderTextRows(frame, retraces, row, row + 1, source_);
    // One text row covers 16 pixel rows: row 3 marks 48 to 63.
    for (int y = row * CellRows; y < (row + 1) * CellRows; ++y) {
      changedRows_[static_cast<std::size_t>(y)] = true;
    }
  }
  textKept_ = true;
}

}  // namespace nib
