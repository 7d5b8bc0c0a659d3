// SPDX-License-Identifier: GPL-2.0-or-later
// Every element of the editor screen at its place and in its colours: the frame and panels, the
// maze view in schematic or picture form, the cell information, counts, names, mode labels, the
// cursor marks and the tile palette row, and the whole-screen redraw.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/editor_state.h"
#include "level/maze.h"

namespace nib {

constexpr int TileNameLength = 15;
extern const std::array<std::string_view, 10> TileNames;
// The name shown for a code: TileNames for 0..9; a code without a name (only ever from a loaded
// file) shows as "Code " and its number, padded to the same length.
std::string tileNameFor(unsigned code);

// Colours the screen uses beyond the drawing state's own.
constexpr std::uint8_t ColourGrid = 0;
constexpr std::uint8_t ColourSymbolInside = 1;
constexpr std::uint8_t ColourNameText = 3;
constexpr std::uint8_t ColourLabelOff = 7;
constexpr std::uint8_t ColourText = 10;
constexpr std::uint8_t ColourCursorOn = 10;
constexpr std::uint8_t ColourPaletteMark = 11;
constexpr std::uint8_t ColourLabelOn = 12;
constexpr std::uint8_t ColourSymbolLines = 15;
constexpr std::uint8_t ColourBackground = 25;

// The longest file name the editor takes.
constexpr int FileNameMax = 20;

// Where the input field and its wipe lie (the lower panel).
constexpr std::uint16_t InputFieldX = 30;
constexpr std::uint16_t InputFieldY = 360;

// Planar pixel of the top-left corner of maze cell (c, r).
constexpr int cellLeft(int c) {
  return 40 + 11 * c;
}
constexpr int cellTop(int r) {
  return 40 + 11 * r;
}

void drawEditorFrame();
// The 10 x 10 schematic symbol of a code at (x, y); codes above 9 draw nothing.
void drawSymbol(std::uint16_t x, std::uint16_t y, unsigned code);
void drawMazeView(const MazeGrid& grid, bool pictures);
void drawCell(int c, int r, TileCode code, bool pictures);
// Name, 1-based coordinates and the enlarged picture of the cell under the cursor.
void drawCellInfo(TileCode code, int cursorX, int cursorY, bool pictures);
void drawModeLabels(bool userMode, bool drawMode);
void drawCounts(const std::array<std::uint8_t, 4>& counts);
// The file name is shown padded to the longest name, so a shorter one hides a longer one.
void drawNameAndLevel(std::string_view fileName, int level);
void drawCursorMarks(int c, int r, std::uint8_t colour);
// The marks in colour 10 while the BIOS tick count divided by 4 is odd, in colour 0 otherwise.
void blinkCursor(int c, int r);
// The BIOS tick count now, and the machine time of the next change of the blink phase.
std::uint64_t biosTicksNow();
std::uint64_t nextBlinkChange();
// One palette tile marked or unmarked and, when selected, the tile's name. A code without a
// place in the palette row marks nothing there.
void markPaletteEntry(unsigned code, bool selected);

// The whole screen for `state`: the frame, then every element on it.
void redrawEditor(const EditorState& state);

}  // namespace nib
