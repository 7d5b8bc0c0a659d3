// The planar frame and the drawing primitives: where a pixel lands, the three writers, lines in
// every direction, rectangles from either corner, bevels and the clear.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "editor_fixture.h"

namespace nib {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels the current writer was asked to set, by recording them.
Pixels recorded;
// Has the shape of a pixel writer so that it can stand in for one, and drops the colour. The set
// keeps one entry for a pixel written twice, so repeated writes do not show.
void record(std::uint16_t x, std::uint16_t y, std::uint8_t) {
  recorded.insert({x, y});
}

class EditorDraw : public EditorTest {
 protected:
  // Swaps the recorder in for one call, then puts back plotPlanar, the writer the fixture
  // installs. The result is a copy, so a later call that clears the shared set leaves earlier
  // results intact.
  template <typename F>
  Pixels drawn(F&& draw) {
    recorded.clear();
    putPixelProc = record;
    draw();
    putPixelProc = plotPlanar;
    return recorded;
  }
};

TEST_F(EditorDraw, PixelsLandInTheirPlaneAndTheWritersShiftAndDouble) {
  // The plane is x mod 4 and the offset 160 * y + x / 4: x = 639 gives plane 3, byte 159 of its
  // row, and (6, 2) gives plane 2, offset 321.
  plotPlanar(639, 399, 5);
  EXPECT_EQ(machine.display.planes[3][160 * 399 + 159], 5);
  plotPlanar(6, 2, 7);
  EXPECT_EQ(machine.display.planes[2][321], 7);

  plotShifted(0, 0, 9);
  EXPECT_EQ(px(40, 40), 9);
  plotDoubled(220, 37, 4);
  EXPECT_EQ(px(440, 74), 4);
  EXPECT_EQ(px(441, 74), 4);
  EXPECT_EQ(px(440, 75), 4);
  EXPECT_EQ(px(441, 75), 4);
  EXPECT_EQ(px(442, 74), 0);

  clearPlanar(25);
  EXPECT_EQ(px(0, 0), 25);
  EXPECT_EQ(px(639, 399), 25);
  EXPECT_EQ(machine.display.planes[1][65533], 25);
  EXPECT_EQ(machine.display.planes[1][65534], 0) << "the window's last word is left alone";
}

TEST_F(EditorDraw, LinesIncludeBothEndsAndStepOnePixelAtATime) {
  EXPECT_EQ(
      drawn([] { drawLine(9, 0, 0, 9, 1); }),
      (Pixels{{9, 0}, {8, 1}, {7, 2}, {6, 3}, {5, 4}, {4, 5}, {3, 6}, {2, 7}, {1, 8}, {0, 9}}));
  EXPECT_EQ(drawn([] { drawLine(5, 5, 5, 5, 1); }), (Pixels{{5, 5}}));
  // At x = 1 the true line is at y = 0.5, halfway between two pixels, and y = 1 is expected; at x
  // = 3 it is at 1.5 and y = 2 is expected.
  EXPECT_EQ(drawn([] { drawLine(0, 0, 4, 2, 1); }),
            (Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}))
      << "a tie takes the diagonal step";

  const struct {
    int x1, y1, x2, y2;
  } lines[] = {{0, 0, 30, 7},     {30, 7, 0, 0},    {3, 40, 9, 0},   {9, 0, 3, 40},
               {50, 2, 10, 20},   {10, 20, 50, 2},  {0, 10, 20, 10}, {7, 30, 7, 3},
               {39, 39, 39, 259}, {39, 39, 391, 39}};
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " -> " << l.x2 << "," << l.y2);
    const Pixels p = drawn([&] {
      drawLine(static_cast<std::uint16_t>(l.x1), static_cast<std::uint16_t>(l.y1),
               static_cast<std::uint16_t>(l.x2), static_cast<std::uint16_t>(l.y2), 1);
    });
    // One pixel for each step along the longer axis, plus the start: (0, 0) to (30, 7) gives 31.
    EXPECT_EQ(p.size(),
              static_cast<std::size_t>(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1));
    EXPECT_TRUE(p.count({l.x1, l.y1}) && p.count({l.x2, l.y2}));
    // Every pixel stays within half a pixel of the true line.
    for (auto [x, y] : p) {
      // The cross product divided by the longer extent is the distance from the line along the
      // shorter axis. On (0, 0) to (4, 2), pixel (1, 1) gives (4 - 2) / 4 = 0.5, the most a tie
      // can give; the 1e-9 only absorbs rounding.
      const double cross =
          static_cast<double>((l.x2 - l.x1) * (y - l.y1) - (l.y2 - l.y1) * (x - l.x1));
      const double length = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
      EXPECT_LE(std::abs(cross) / length, 0.5 + 1e-9) << x << ", " << y;
    }
  }
}

TEST_F(EditorDraw, RectanglesFillTheSamePixelsFromEitherCorner) {
  const Pixels forward = drawn([] { fillRect(29, 319, 41, 330, 1); });
  // Both corners belong to the rectangle: 29 to 41 is 13 columns and 319 to 330 is 12 rows.
  EXPECT_EQ(forward.size(), 13u * 12u);
  EXPECT_EQ(drawn([] { fillRect(41, 330, 29, 319, 1); }), forward);
  EXPECT_EQ(drawn([] { fillRect(41, 319, 29, 330, 1); }), forward);
  EXPECT_EQ(drawn([] { fillRect(7, 7, 7, 7, 1); }), (Pixels{{7, 7}}));
}

TEST_F(EditorDraw, BevelsAreRaisedOrSunkenAndPanelsFillTheirInside) {
  drawBevel(10, 20, 14, 23, 0);
  EXPECT_EQ(px(12, 20), 27);
  EXPECT_EQ(px(10, 22), 27);
  EXPECT_EQ(px(12, 23), 20);
  EXPECT_EQ(px(14, 22), 20);
  EXPECT_EQ(px(10, 23), 27) << "the columns are drawn after the rows";
  EXPECT_EQ(px(14, 20), 20);
  EXPECT_EQ(px(12, 22), 0) << "an outline only";

  // The panel takes its inside colour from this global, not from an argument. The last argument, 1
  // here, swaps the edge colours of the bevel above.
  fillColour = 25;
  drawPanel(10, 20, 14, 23, 1);
  EXPECT_EQ(px(12, 20), 20);
  EXPECT_EQ(px(14, 22), 27);
  EXPECT_EQ(px(12, 22), 25);
  EXPECT_EQ(px(13, 21), 25);
}

}  // namespace
}  // namespace nib
