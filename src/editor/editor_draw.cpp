// The planar mode on the display model and the primitives drawn through putPixelProc.
#include "editor/editor_draw.h"

#include <algorithm>
#include <utility>

#include "machine/machine.h"
#include "screen/video.h"

namespace nib {

// Writes colour bytes into the display's four planes and builds lines, rectangles and framed
// panels on top of that. The shapes send each pixel through putPixelProc, so the writer installed
// there decides whether they land in place, shifted or doubled; the shifted and doubled writers
// both end in plotPlanar. The colours below are shared state read at the moment of drawing, so a
// caller sets them first and puts them back where later drawing depends on them.
std::uint8_t editorInk = EditorInkInitial;
std::uint8_t editorPaper = EditorPaperInitial;
std::uint8_t fillColour = FillColourInitial;
std::uint8_t bevelColourA = BevelColourAInitial;
std::uint8_t bevelColourB = BevelColourBInitial;

namespace {
// Bytes of each plane the mode set and clearPlanar fill: the 64 KB window less its last word.
constexpr int PlanarClearBytes = 65534;
}  // namespace

void resetEditorDrawState() {
  editorInk = EditorInkInitial;
  editorPaper = EditorPaperInitial;
  fillColour = FillColourInitial;
  bevelColourA = BevelColourAInitial;
  bevelColourB = BevelColourBInitial;
}

void setEditorMode() {
  machine().display.setMode(VideoMode::Planar);
  // The screen comes back on outside a retrace, as the register sequence waited for.
  waitRetraceEnd();
}

void plotPlanar(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  // Four neighbouring pixels share one offset, one in each plane, so a 640-pixel row takes 160
  // bytes: (41, 40) gives 160 * 40 + 10 = 6410 in plane 1.
  const auto offset = static_cast<std::uint16_t>(160 * y + x / 4);
  machine().display.planes[x % 4][offset] = colour;
}

void clearPlanar(std::uint8_t colour) {
  for (auto& plane : machine().display.planes) {
    std::fill(plane.begin(), plane.begin() + PlanarClearBytes, colour);
  }
}

void plotShifted(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  plotPlanar(static_cast<std::uint16_t>(x + 40), static_cast<std::uint16_t>(y + 40), colour);
}

void plotDoubled(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  const auto x2 = static_cast<std::uint16_t>(2 * x), y2 = static_cast<std::uint16_t>(2 * y);
  plotPlanar(x2, y2, colour);
  plotPlanar(static_cast<std::uint16_t>(x2 + 1), y2, colour);
  plotPlanar(x2, static_cast<std::uint16_t>(y2 + 1), colour);
  plotPlanar(static_cast<std::uint16_t>(x2 + 1), static_cast<std::uint16_t>(y2 + 1), colour);
}

void drawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
  int steps, d, straightGrowth, diagonalGrowth, straightX, straightY;
  if (dx >= dy) {
    steps = dx + 1;
    // The sign of d chooses between a step along the longer axis alone and a diagonal one, zero
    // counting as diagonal. From (0, 0) to (4, 2) it starts at 0 and alternates with -4, which
    // plots (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    d = 2 * dy - dx;
    straightGrowth = 2 * dy;
    diagonalGrowth = 2 * (dy - dx);
    straightX = 1;
    straightY = 0;
  } else {
    steps = dy + 1;
    d = 2 * dx - dy;
    straightGrowth = 2 * dx;
    diagonalGrowth = 2 * (dx - dy);
    straightX = 0;
    straightY = 1;
  }
  int diagonalX = 1, diagonalY = 1;
  if (x1 > x2) {
    straightX = -straightX;
    diagonalX = -1;
  }
  if (y1 > y2) {
    straightY = -straightY;
    diagonalY = -1;
  }
  std::uint16_t x = x1, y = y1;
  // Counting pixels instead of testing for the end point lets a line with equal ends plot its one
  // pixel.
  for (int i = 0; i < steps; ++i) {
    putPixelProc(x, y, colour);
    if (d < 0) {
      x = static_cast<std::uint16_t>(x + straightX);
      y = static_cast<std::uint16_t>(y + straightY);
      d += straightGrowth;
    } else {
      x = static_cast<std::uint16_t>(x + diagonalX);
      y = static_cast<std::uint16_t>(y + diagonalY);
      d += diagonalGrowth;
    }
  }
}

void fillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // The counters are wider than the 16-bit bounds, so the loop also ends when a bound is 65535.
  for (unsigned y = y1; y <= y2; ++y) {
    for (unsigned x = x1; x <= x2; ++x) {
      putPixelProc(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), colour);
    }
  }
}

void drawBevel(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               std::uint8_t style) {
  const std::uint8_t topLeft = style == 0 ? bevelColourA : bevelColourB;
  const std::uint8_t bottomRight = style == 0 ? bevelColourB : bevelColourA;
  for (unsigned x = x1; x <= x2; ++x) {
    putPixelProc(static_cast<std::uint16_t>(x), y1, topLeft);
    putPixelProc(static_cast<std::uint16_t>(x), y2, bottomRight);
  }
  // The columns go second and so own the shared corners: top right ends in bottomRight, bottom
  // left in topLeft. Unlike fillRect, nothing is swapped here, so the corners must come in
  // ascending order.
  for (unsigned y = y1; y <= y2; ++y) {
    putPixelProc(x1, static_cast<std::uint16_t>(y), topLeft);
    putPixelProc(x2, static_cast<std::uint16_t>(y), bottomRight);
  }
}

void drawPanel(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               std::uint8_t style) {
  fillRect(static_cast<std::uint16_t>(x1 + 1), static_cast<std::uint16_t>(y1 + 1),
           static_cast<std::uint16_t>(x2 - 1), static_cast<std::uint16_t>(y2 - 1), fillColour);
  drawBevel(x1, y1, x2, y2, style);
}

}  // namespace nib
