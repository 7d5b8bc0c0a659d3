// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's 640 x 400 planar screen: its mode, its three pixel writers and the drawing
// primitives (lines, filled rectangles, bevelled panels), all through putPixelProc.
#pragma once

#include <cstdint>

namespace nib {

// Drawing state shared by everything the editor draws.
extern std::uint8_t editorInk;     // set pixels of a glyph
extern std::uint8_t editorPaper;   // clear pixels of a glyph: text is opaque
extern std::uint8_t fillColour;    // inside of a panel
extern std::uint8_t bevelColourA;  // top and left of a raised frame
extern std::uint8_t bevelColourB;  // bottom and right of a raised frame
constexpr std::uint8_t EditorInkInitial = 7;
constexpr std::uint8_t EditorPaperInitial = 0;
constexpr std::uint8_t FillColourInitial = 23;
constexpr std::uint8_t BevelColourAInitial = 27;
constexpr std::uint8_t BevelColourBInitial = 20;
// The colours back to their start values. For tests.
void resetEditorDrawState();

// Enters the planar mode with all four planes cleared to 0 and the default colours.
void setEditorMode();
// One pixel of the planar frame; 16-bit offsets wrap inside the plane, nothing is clipped.
void plotPlanar(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
// The first 65,534 bytes of every plane, which cover the 64,000 shown.
void clearPlanar(std::uint8_t colour);
// The maze view's writer: cell (0, 0) starts at (40, 40).
void plotShifted(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
// The enlarged tile's writer: each pixel becomes the 2 x 2 block at (2x, 2y).
void plotDoubled(std::uint16_t x, std::uint16_t y, std::uint8_t colour);

// Bresenham's line, both ends included.
void drawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour);
// Every pixel of the rectangle, corners in either order, bounds included.
void fillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour);
// The one-pixel outline: style 0 is raised (A top and left, B bottom and right), any other
// style sunken (the two swapped).
void drawBevel(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               std::uint8_t style);
// The inside in fillColour, then the bevel.
void drawPanel(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               std::uint8_t style);

}  // namespace nib
