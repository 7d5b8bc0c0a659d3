// The editor screen's elements, drawn with the primitives and the world's tile pictures.
#include "editor/editor_screen.h"

#include <cstdio>

#include "editor/editor_draw.h"
#include "editor/editor_text.h"
#include "machine/machine.h"
#include "screen/palette.h"
#include "screen/video.h"
#include "world/world_resources.h"

namespace nib {

// Paints the editor's screen from fixed pixel positions, with maze cells shown either as tile
// pictures or as schematic symbols. redrawEditor lays down the frame first, because that clears
// the planes, and then puts the state's values on it; the element functions can also repaint their
// own part alone. They share putPixelProc and the drawing colours: a function that installs
// another writer goes back to plotPlanar before it returns, while ink and paper stay as last set,
// so each one that draws text sets both itself. Texts are padded to fixed widths because opaque
// glyphs erase what stood there before.
const std::array<std::string_view, 10> TileNames = {
    "Nothing        ", "Wall           ", "Food           ", "Cracker        ", "Mousnter wall  ",
    "Nibblot wall   ", "Both Wall      ", "Black Hole     ", "Nibblot Home   ", "Mousnters Home "};

namespace {

constexpr int PaletteEntries = 10;

std::string rightAligned(unsigned value) {
  char text[8];
  // Three is a minimum width: 7 becomes two blanks and "7", while 1000 takes four characters and
  // moves whatever follows it.
  std::snprintf(text, sizeof text, "%3u", value);
  return text;
}

// The schematic door symbols: a wall square with white dots.
void wallWithDots(std::uint16_t x, std::uint16_t y, bool centre, bool corners) {
  // The square must come first, as the dots are drawn over it. With both flags set the symbol has
  // five dots.
  fillRect(x, y, static_cast<std::uint16_t>(x + 9), static_cast<std::uint16_t>(y + 9),
           ColourSymbolInside);
  if (corners) {
    putPixelProc(static_cast<std::uint16_t>(x + 1), static_cast<std::uint16_t>(y + 2),
                 ColourSymbolLines);
    putPixelProc(static_cast<std::uint16_t>(x + 8), static_cast<std::uint16_t>(y + 2),
                 ColourSymbolLines);
    putPixelProc(static_cast<std::uint16_t>(x + 1), static_cast<std::uint16_t>(y + 8),
                 ColourSymbolLines);
    putPixelProc(static_cast<std::uint16_t>(x + 8), static_cast<std::uint16_t>(y + 8),
                 ColourSymbolLines);
  }
  if (centre) {
    putPixelProc(static_cast<std::uint16_t>(x + 4), static_cast<std::uint16_t>(y + 5),
                 ColourSymbolLines);
  }
}

// Nibblot facing right in its first frame, and the first Mousnter frame.
constexpr int NibblotHomeImage = 12;
constexpr int MousntersHomeImage = 0;

}  // namespace

std::string tileNameFor(unsigned code) {
  if (code < TileNames.size()) return std::string(TileNames[code]);
  // "Code " and the ten digits of the largest 32-bit number make exactly 15 characters, so the
  // resize pads and never cuts.
  std::string name = "Code " + std::to_string(code);
  name.resize(TileNameLength, ' ');
  return name;
}

void drawEditorFrame() {
  clearPlanar(ColourBackground);
  // The panels below draw through putPixelProc, so the plain writer has to be in place before the
  // first of them.
  putPixelProc = plotPlanar;
  setPalette(worldPalette);
  fillColour = 23;
  drawPanel(30, 30, 404, 272, 0);   // maze
  drawPanel(424, 30, 620, 272, 0);  // information
  drawPanel(10, 300, 620, 390, 0);  // lower panel
  fillColour = ColourBackground;
  drawPanel(430, 38, 566, 58, 1);    // tile name
  drawPanel(492, 68, 546, 88, 1);    // coordinates
  drawPanel(432, 68, 468, 100, 1);   // enlarged tile
  drawPanel(518, 308, 612, 382, 1);  // mode labels
  drawPanel(27, 317, 162, 332, 1);   // palette row
  // This value must outlast the function: drawCounts and drawNameAndLevel use fillColour as their
  // paper, and markPaletteEntry unmarks with it, so all of them blend into the raised panels only
  // while it is 23.
  fillColour = 23;
  for (int code = 0; code < PaletteEntries; ++code) {
    drawTile(static_cast<std::uint16_t>(30 + 12 * code), 320,
             tileImageFor(static_cast<TileCode>(code)));
  }
}

void drawSymbol(std::uint16_t x, std::uint16_t y, unsigned code) {
  const auto x9 = static_cast<std::uint16_t>(x + 9), y9 = static_cast<std::uint16_t>(y + 9);
  switch (code) {
    case TileNothing:
    case TileFood:
    case TileCracker:
      drawTile(x, y, tileImageFor(static_cast<TileCode>(code)));
      break;
    case TileWall:
      fillRect(x, y, x9, y9, ColourSymbolInside);
      break;
    case TileMousnterWall:
      wallWithDots(x, y, true, false);
      break;
    case TileNibblotWall:
      wallWithDots(x, y, false, true);
      break;
    case TileBothWall:
      wallWithDots(x, y, true, true);
      break;
    case TileBlackHole:
      fillRect(x, y, x9, y9, ColourGrid);
      drawLine(x, y, x9, y9, ColourSymbolLines);
      drawLine(x9, y, x, y9, ColourSymbolLines);
      break;
    case TileNibblotHome:
      drawTile(x, y, tileImages[NibblotHomeImage]);
      break;
    case TileMousntersHome:
      drawTile(x, y, tileImages[MousntersHomeImage]);
      break;
    default:
      break;  // no symbol: the cell keeps what was drawn there
  }
}

void drawMazeView(const MazeGrid& grid, bool pictures) {
  // A cell is 10 pixels wide plus one grid line, hence the step of 11 and one line more than there
  // are cells. The fixed ends fit a maze of 32 by 20 only: 39 + 11 * 32 = 391 and 39 + 11 * 20 =
  // 259.
  for (int i = 0; i <= MazeColumns; ++i) {
    const auto x = static_cast<std::uint16_t>(39 + 11 * i);
    drawLine(x, 39, x, 259, ColourGrid);
  }
  for (int j = 0; j <= MazeRows; ++j) {
    const auto y = static_cast<std::uint16_t>(39 + 11 * j);
    drawLine(39, y, 391, y, ColourGrid);
  }
  // plotShifted adds the 40-pixel margin itself, so the positions below start at 0. The grid lines
  // above are in screen pixels and have to be drawn before the switch.
  putPixelProc = plotShifted;
  for (int r = 0; r < MazeRows; ++r) {
    for (int c = 0; c < MazeColumns; ++c) {
      const auto x = static_cast<std::uint16_t>(11 * c), y = static_cast<std::uint16_t>(11 * r);
      if (pictures) {
        drawTile(x, y, tileImageFor(grid.at(c, r)));
      } else {
        drawSymbol(x, y, grid.at(c, r));
      }
    }
  }
  putPixelProc = plotPlanar;
}

void drawCell(int c, int r, TileCode code, bool pictures) {
  const auto x = static_cast<std::uint16_t>(cellLeft(c)),
             y = static_cast<std::uint16_t>(cellTop(r));
  // The position already includes the margin, so this relies on plotPlanar being installed; under
  // plotShifted the 40 would be added twice. Cell (3, 2) starts at (73, 62), and its 10 x 10
  // pixels leave the grid lines alone.
  if (pictures) {
    drawTile(x, y, tileImageFor(code));
  } else {
    drawSymbol(x, y, code);
  }
}

void drawCellInfo(TileCode code, int cursorX, int cursorY, bool pictures) {
  editorInk = ColourText;
  editorPaper = ColourBackground;
  drawEditorText(
      494, 70,
      rightAligned(static_cast<unsigned>(cursorX)) + rightAligned(static_cast<unsigned>(cursorY)));
  drawEditorText(434, 40, tileNameFor(code));
  // Coordinates are halved for this writer: (220, 37) lands at (440, 74), and the 10 x 10 tile
  // fills 440 to 459 by 74 to 93, inside the sunken panel.
  putPixelProc = plotDoubled;
  if (pictures) {
    drawTile(220, 37, tileImageFor(code));
  } else {
    drawSymbol(220, 37, code);
  }
  putPixelProc = plotPlanar;
}

void drawModeLabels(bool userMode, bool drawMode) {
  editorPaper = ColourBackground;
  editorInk = userMode ? ColourLabelOn : ColourLabelOff;
  drawEditorText(522, 312, "USER MODE");
  editorInk = drawMode ? ColourLabelOn : ColourLabelOff;
  drawEditorText(522, 330, "DRAW MODE");
}

void drawCounts(const std::array<std::uint8_t, 4>& counts) {
  static constexpr const char* Labels[4] = {"Normal : ", "Chase  : ", "Hunt   : ", "Bonus  : "};
  editorInk = ColourText;
  editorPaper = fillColour;
  for (int k = 0; k < 4; ++k) {
    drawEditorText(434, static_cast<std::uint16_t>(140 + 20 * k),
                   std::string(Labels[k]) + rightAligned(counts[k]));
  }
}

void drawNameAndLevel(std::string_view fileName, int level) {
  editorInk = ColourNameText;
  editorPaper = fillColour;
  drawEditorText(300, 312, "Level #: " + rightAligned(static_cast<unsigned>(level)));
  std::string shown = fileName.empty() ? "NO NAME            " : std::string(fileName);
  // This cuts as well as pads, so a name beyond FileNameMax shows only its first 20 characters.
  shown.resize(FileNameMax, ' ');
  drawEditorText(300, 332, shown);
}

void drawCursorMarks(int c, int r, std::uint8_t colour) {
  // The marks sit on the four grid crossings around the cell, at (39, 39) to (50, 50) for cell (0,
  // 0). They never touch the tile, so drawing them in ColourGrid is enough to remove them.
  const auto left = static_cast<std::uint16_t>(39 + 11 * c);
  const auto top = static_cast<std::uint16_t>(39 + 11 * r);
  putPixelProc(left, top, colour);
  putPixelProc(static_cast<std::uint16_t>(left + 11), top, colour);
  putPixelProc(left, static_cast<std::uint16_t>(top + 11), colour);
  putPixelProc(static_cast<std::uint16_t>(left + 11), static_cast<std::uint16_t>(top + 11), colour);
}

std::uint64_t biosTicksNow() {
  return biosTickCount(machine().now());
}

std::uint64_t nextBlinkChange() {
  // The phase flips at multiples of 4 ticks, and the + 1 keeps the result later than now: ticks 8
  // and 11 both give 12. The conversion below rounds up by adding the divisor less one; tick 4
  // falls at 219701.6 microseconds and gives 219702, since 219701 would still be in the old phase.
  const std::uint64_t tick = (biosTicksNow() / 4 + 1) * 4;
  // The first microsecond at which biosTickCount reaches `tick`.
  return (tick * 65536ull * 1000000 + 1193182 - 1) / 1193182;
}

void blinkCursor(int c, int r) {
  // Ticks 0 to 3 show the grid colour, 4 to 7 the cursor colour, and so on.
  drawCursorMarks(c, r, (biosTicksNow() / 4) % 2 == 1 ? ColourCursorOn : ColourGrid);
}

void markPaletteEntry(unsigned code, bool selected) {
  if (code < PaletteEntries) {
    const auto left = static_cast<std::uint16_t>(29 + 12 * code);
    // The mark is a filled block under the tile, so the tile has to be drawn again after it.
    // Neighbouring blocks share a column: code 0 covers x 29 to 41 and code 1 covers 41 to 53.
    // Unmark the old entry before marking the new one, or the new mark loses that edge.
    fillRect(left, 319, static_cast<std::uint16_t>(left + 12), 330,
             selected ? ColourPaletteMark : fillColour);
    drawTile(static_cast<std::uint16_t>(left + 1), 320, tileImageFor(static_cast<TileCode>(code)));
  }
  editorInk = ColourText;
  editorPaper = 23;
  // Outside the range check, so a code without a palette place still gets its name shown.
  // Unmarking leaves the old name until the next selection overwrites it.
  if (selected) drawEditorText(30, 340, tileNameFor(code));
}

void redrawEditor(const EditorState& s) {
  // No cursor marks are drawn here; they return with the next blinkCursor call.
  drawEditorFrame();
  drawMazeView(s.level().maze, s.userMode);
  drawModeLabels(s.userMode, s.drawMode);
  drawCounts(s.level().counts);
  drawCellInfo(s.cellUnderCursor(), s.cursorX, s.cursorY, s.userMode);
  drawNameAndLevel(s.fileName, s.currentLevel);
  markPaletteEntry(s.currentTile, true);
}

}  // namespace nib
