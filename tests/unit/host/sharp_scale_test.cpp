// SPDX-License-Identifier: GPL-2.0-or-later
// The CPU's sharp 4:3 picture: the same as scaling nearest-neighbour to the next whole multiple
// and then linearly to the window, the bars left alone, and a redraw that touches only the rows
// whose source changed.
#include "host/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace nib {
namespace {

// A frame of every mode with busy, uneven content: each pixel differs from its neighbours.
ShownFrame busyFrame(VideoMode mode) {
  ShownFrame f;
  f.mode = mode;
  const std::size_t size = mode == VideoMode::Text
                               ? TextBytes
                               : static_cast<std::size_t>(shownWidth(mode)) *
                                     static_cast<std::size_t>(shownHeight(mode));
  f.memory.resize(size);
  for (std::size_t i = 0; i < size; ++i) f.memory[i] = static_cast<std::uint8_t>(i * 37 % 251);
  for (std::size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = static_cast<std::uint8_t>(i * 11 % 64);
  return f;
}

// The two steps done plainly in floating point: each output pixel's centre sampled linearly in
// the whole-multiple picture.
std::uint32_t referencePixel(const std::vector<std::uint32_t>& src, int w, int h,
                             const PictureLayout& p, int x, int y) {
  auto taps = [](int d, int outSize, int size, int scale, int& s0, int& s1, double& f) {
    const int mid = size * scale;
    const double u = std::clamp((d + 0.5) * mid / outSize - 0.5, 0.0, mid - 1.0);
    const int i0 = static_cast<int>(u);
    s0 = i0 / scale;
    s1 = std::min(i0 + 1, mid - 1) / scale;
    f = u - i0;
  };
  int x0, x1, y0, y1;
  double fx, fy;
  taps(x, p.w, w, p.scaleX, x0, x1, fx);
  taps(y, p.h, h, p.scaleY, y0, y1, fy);
  std::uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    auto c = [&](int sx, int sy) {
      return static_cast<double>((src[static_cast<std::size_t>(sy * w + sx)] >> shift) & 255);
    };
    const double top = c(x0, y0) * (1 - fx) + c(x1, y0) * fx;
    const double bottom = c(x0, y1) * (1 - fx) + c(x1, y1) * fx;
    out |= static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << shift;
  }
  return out;
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) {
    d = std::max(
        d, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  }
  return d;
}

struct Size {
  int w, h;
};
constexpr Size WindowSizes[] = {{640, 480},  {960, 720}, {1280, 960}, {1920, 1080},
                                {1366, 768}, {701, 523}, {300, 226}};
constexpr VideoMode Modes[] = {VideoMode::Graphics, VideoMode::Text, VideoMode::Planar};

TEST(SharpScaler, DrawsTheTwoStepPictureAtEverySizeAndLeavesTheBarsAlone) {
  constexpr std::uint32_t Untouched = 0x12345678;
  for (VideoMode mode : Modes) {
    const ShownFrame frame = busyFrame(mode);
    std::vector<std::uint32_t> src;
    renderShown(frame, 0, src);
    const int w = shownWidth(mode), h = shownHeight(mode);
    for (Size s : WindowSizes) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", " << s.w << " x " << s.h);
      const int pitch = s.w + 3;  // rows need not be packed
      std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch * s.h), Untouched);
      SharpScaler scaler;
      scaler.draw(frame, 0, out.data(), pitch, s.w, s.h, true);
      const PictureLayout p = scaler.layout();
      EXPECT_NEAR(p.w * 3, p.h * 4, 4) << "not 4:3";
      int worst = 0, outside = 0;
      for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
          const std::uint32_t got = out[static_cast<std::size_t>(y * pitch + x)];
          const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
          if (!inside) {
            outside += got != Untouched;
            continue;
          }
          worst =
              std::max(worst, channelDistance(got, referencePixel(src, w, h, p, x - p.x, y - p.y)));
        }
      }
      EXPECT_LE(worst, 2) << "levels apart from the two-step picture";
      EXPECT_EQ(outside, 0) << "pixels drawn over the bars";
    }
  }
}

// The picture stays sharp: blends appear only where the output straddles two source pixels, at
// most one line per seam, and none across a whole multiple. Stripes one pixel wide show it: with
// rows of one colour each, an output row is blended or a copy.
TEST(SharpScaler, BlendsOnlyTheSeamLines) {
  for (Size s : {Size{960, 720}, Size{1280, 960}, Size{1920, 1080}}) {
    for (const bool acrossRows : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << s.w << " x " << s.h << (acrossRows ? ", rows" : ", columns"));
      ShownFrame frame = busyFrame(VideoMode::Graphics);
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
          frame.memory[static_cast<std::size_t>(y * 320 + x)] =
              static_cast<std::uint8_t>((acrossRows ? y : x) * 37 % 251);
      }
      std::vector<std::uint32_t> src;
      renderShown(frame, 0, src);
      const std::unordered_set<std::uint32_t> colours(src.begin(), src.end());
      std::vector<std::uint32_t> out(static_cast<std::size_t>(s.w * s.h));
      SharpScaler scaler;
      scaler.draw(frame, 0, out.data(), s.w, s.w, s.h, true);
      const PictureLayout p = scaler.layout();
      const int lines = acrossRows ? p.h : p.w, seams = acrossRows ? 199 : 319;
      int blended = 0;
      for (int i = 0; i < lines; ++i) {
        const int x = acrossRows ? p.w / 2 : i, y = acrossRows ? i : p.h / 2;
        blended += !colours.contains(out[static_cast<std::size_t>((p.y + y) * s.w + p.x + x)]);
      }
      EXPECT_LE(blended, seams);
      const bool whole = acrossRows ? p.h == 200 * p.scaleY : p.w == 320 * p.scaleX;
      if (whole) {
        EXPECT_EQ(blended, 0) << "a whole multiple needs no blend";
      }
    }
  }
}

// One seam worked out by hand. At 960 x 720 the 200 rows are first drawn 4 times over, 800
// lines, then fitted to 720: output line 3's centre falls at 3.5 x 800 / 720 - 0.5 = 3 + 7/18,
// 7/18 of the way from row 0's last line to row 1's first. 7/18 of 256 is 99.56, so 100 parts of
// row 1 (white) to 156 of row 0 (black): (255 x 100 + 128) / 256 = 100 in each channel.
TEST(SharpScaler, ASeamLineIsBlendedByTheRoundedShareOfEachRow) {
  ShownFrame frame;
  frame.mode = VideoMode::Graphics;
  frame.memory.assign(320 * 200, 1);
  std::fill(frame.memory.begin(), frame.memory.begin() + 320, std::uint8_t{0});
  frame.dac[3] = frame.dac[4] = frame.dac[5] = 63;  // colour 1 white, colour 0 black
  std::vector<std::uint32_t> out(960 * 720);
  SharpScaler scaler;
  scaler.draw(frame, 0, out.data(), 960, 960, 720, true);
  ASSERT_EQ(scaler.layout().w, 960);
  ASSERT_EQ(scaler.layout().h, 720);
  struct Line {
    int y;
    std::uint32_t pixel;
  } lines[] = {{2, 0xFF000000u}, {3, 0xFF646464u}, {4, 0xFFFFFFFFu}};
  for (const Line& l : lines) {
    for (int x : {0, 480, 959}) {
      EXPECT_EQ(out[static_cast<std::size_t>(l.y * 960 + x)], l.pixel)
          << "line " << l.y << ", column " << x;
    }
  }
}

// A redraw after a change draws only the rows the change reaches, and leaves the buffer as a
// whole draw of the new frame would.
TEST(SharpScaler, RedrawsOnlyTheRowsWhoseSourceChanged) {
  ShownFrame frame = busyFrame(VideoMode::Graphics);
  std::vector<std::uint32_t> out(960 * 720);
  SharpScaler scaler;
  auto matchesAWholeDraw = [&] {
    std::vector<std::uint32_t> whole(out.size());
    SharpScaler fresh;
    fresh.draw(frame, 0, whole.data(), 960, 960, 720, true);
    return out == whole;
  };
  scaler.draw(frame, 0, out.data(), 960, 960, 720, true);
  EXPECT_TRUE(scaler.draw(frame, 0, out.data(), 960, 960, 720, false).empty())
      << "nothing changed, nothing drawn";

  // Rows 100 and 157: row 157's share of the picture starts on a blended seam with row 156.
  for (int row : {100, 157}) {
    SCOPED_TRACE(row);
    frame.memory[static_cast<std::size_t>(row * 320 + 17)] ^= 0x55;
    const auto spans = scaler.draw(frame, 0, out.data(), 960, 960, 720, false);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_LE(spans[0].y0, row * 720 / 200);
    EXPECT_GE(spans[0].y1, (row + 1) * 720 / 200);
    EXPECT_LE(spans[0].y1 - spans[0].y0, 6) << "more than the row's share of the picture";
    EXPECT_TRUE(matchesAWholeDraw());
  }

  frame.dac[3 * frame.memory[0]] ^= 1;  // a colour used on many rows
  scaler.draw(frame, 0, out.data(), 960, 960, 720, false);
  EXPECT_TRUE(matchesAWholeDraw());
}

// The text screen is redrawn by cell rows: a blink, the cursor or a changed cell redraws its row
// and no other, and the picture is always what a whole draw gives, through mode changes too.
TEST(SharpScaler, RedrawsTheTextScreenByTheRowsThatChanged) {
  ShownFrame frame = busyFrame(VideoMode::Text);
  for (std::size_t i = 1; i < frame.memory.size(); i += 2) frame.memory[i] &= 0x7F;  // no blink
  frame.memory[5 * 160 + 1] |= 0x80;  // one blinking cell on row 5
  frame.cursorTop = 14, frame.cursorBottom = 15, frame.cursorRow = 20, frame.cursorColumn = 3;
  std::vector<std::uint32_t> out(960 * 720);
  SharpScaler scaler;
  std::uint64_t retraces = 0;
  auto matchesAWholeDraw = [&] {
    std::vector<std::uint32_t> whole(out.size());
    SharpScaler fresh;
    fresh.draw(frame, retraces, whole.data(), 960, 960, 720, true);
    return out == whole;
  };
  // Only the rows of text cell row `row` were drawn.
  auto onlyRow = [](const std::vector<SharpScaler::Span>& spans, int row) {
    return spans.size() == 1 && spans[0].y0 >= row * 720 / 25 - 2 &&
           spans[0].y1 <= (row + 1) * 720 / 25 + 2;
  };
  scaler.draw(frame, retraces, out.data(), 960, 960, 720, true);

  retraces = 8;  // the cursor's phase turns; the characters' not yet
  EXPECT_TRUE(onlyRow(scaler.draw(frame, retraces, out.data(), 960, 960, 720, false), 20));
  EXPECT_TRUE(matchesAWholeDraw());
  retraces = 16;  // both turn: rows 5 and 20
  EXPECT_EQ(scaler.draw(frame, retraces, out.data(), 960, 960, 720, false).size(), 2u);
  EXPECT_TRUE(matchesAWholeDraw());
  frame.memory[12 * 160 + 40] ^= 0x21;  // a changed character
  EXPECT_TRUE(onlyRow(scaler.draw(frame, retraces, out.data(), 960, 960, 720, false), 12));
  EXPECT_TRUE(matchesAWholeDraw());
  frame.cursorColumn = 4;
  EXPECT_TRUE(onlyRow(scaler.draw(frame, retraces, out.data(), 960, 960, 720, false), 20));
  EXPECT_TRUE(matchesAWholeDraw());

  // To graphics and back, the text changed meanwhile: drawn whole again.
  const ShownFrame text = frame;
  frame = busyFrame(VideoMode::Graphics);
  scaler.draw(frame, retraces, out.data(), 960, 960, 720, false);
  EXPECT_TRUE(matchesAWholeDraw());
  frame = text;
  frame.memory[0] ^= 1;
  scaler.draw(frame, retraces, out.data(), 960, 960, 720, false);
  EXPECT_TRUE(matchesAWholeDraw());
}

}  // namespace
}  // namespace nib
