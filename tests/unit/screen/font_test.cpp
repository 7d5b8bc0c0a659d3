// The 8x8 font: loading, bit order, ink and paper, pattern colours, text runs and the frame edge.
#include "screen/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "machine/runtime_error.h"
#include "scratch_dir.h"
#include "screen/video.h"

namespace nib {
namespace {

// Fills the frame with a colour that the drawing tests don't paint with, draws glyphs from small
// made-up patterns, and reads the pixels back as strings or counts them. The fixture supplies an
// active headless machine in graphics mode, and the ink, paper, pattern colours and font are
// shared state that a test sets before it draws. Loading is tested apart from drawing, with files
// in the scratch directory.
constexpr std::uint8_t Background = 0xEE;

// The members at the end are built before the constructor body runs, so the mode change and the
// clear already act on this machine. Their order matters: the machine is given the backend and the
// scope is given the machine, and they are destroyed in reverse.
class FontTest : public ScratchDirTest {
 protected:
  FontTest() {
    setBiosVideoMode(BiosModeGraphics);
    clearScreen13(Background);
  }

  // Gives all eight rows of the glyph the same byte. A glyph takes 8 bytes, so 'M' (77) starts at
  // byte 616.
  void glyph(std::uint8_t code, std::uint8_t rowByte) {
    std::fill_n(currentFont.begin() + code * 8, 8, rowByte);
  }
  std::uint8_t at(int x, int y) { return machine.display.frame[y * 320 + x]; }
  // The frame's pixels x..x+n-1 of row y as characters: '#' ink, '.' paper, '-' untouched.
  std::string row(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t p = at(x + i, y);
      // Ink is tested first, so ink, paper and Background must differ for the result to mean
      // anything. Any other colour becomes '?' and fails the comparison.
      s += p == textInk ? '#' : p == textPaper ? '.' : p == Background ? '-' : '?';
    }
    return s;
  }
  int untouched() {
    return static_cast<int>(
        std::count(machine.display.frame.begin(), machine.display.frame.end(), Background));
  }

  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

TEST_F(FontTest, LoadTakesTheFirst2048BytesAndReportsAShortOrMissingFile) {
  Bytes file(2100);
  // Neighbouring bytes differ by 13 modulo 256, so a font loaded one byte off would not match.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13 + 1);
  put(path("long.fnt"), file);
  FontData font{};
  loadFont(path("long.fnt"), font);
  EXPECT_TRUE(std::equal(font.begin(), font.end(), file.begin()));

  struct Case {
    const char* name;
    Bytes bytes;
    int code;
  } failures[] = {
      {"short.fnt", Bytes(2047, 1), ErrorShortRead},
      {"empty.fnt", {}, ErrorShortRead},
      {"missing.fnt", {}, ENOENT},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    // The ENOENT row must not create its file, since the missing file is the case under test.
    if (c.code != ENOENT) put(path(c.name), c.bytes);
    try {
      loadFont(path(c.name), font);
      // Reached only if loadFont returns without throwing.
      ADD_FAILURE() << "loaded";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.file, path(c.name));
    }
  }
}

TEST_F(FontTest, BitSevenIsTheLeftmostPixelInInkAndClearBitsArePaper) {
  textInk = 10;
  textPaper = 3;
  struct Case {
    std::uint8_t rowByte;
    const char* pixels;
  } cases[] = {
      {0x80, "#......."}, {0x01, ".......#"}, {0xC0, "##......"},
      {0xA5, "#.#..#.#"}, {0x00, "........"}, {0xFF, "########"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    glyph('M', c.rowByte);
    drawGlyph(40, 30, 'M');
    for (int r = 0; r < 8; ++r) EXPECT_EQ(row(40, 30 + r, 8), c.pixels) << "row " << r;
    // One pixel just left of the cell's top row and one just right of its bottom row.
    EXPECT_EQ(row(39, 30, 1) + row(48, 37, 1), "--");  // nothing beside the cell
  }
  EXPECT_EQ(textInk, 10);  // drawing leaves the colours as they were
  EXPECT_EQ(textPaper, 3);
}

TEST_F(FontTest, RowsAreWrittenTopDownEachFromItsRightEnd) {
  // Static so that the lambda below can use it without a capture; it outlives the test body, hence
  // the clear.
  static std::vector<std::pair<int, int>> order;
  order.clear();
  putPixelProc = [](std::uint16_t x, std::uint16_t y, std::uint8_t) { order.emplace_back(x, y); };
  drawGlyph(100, 20, 'a');
  ASSERT_EQ(order.size(), 64u);
  EXPECT_EQ(order[0], std::make_pair(107, 20));
  EXPECT_EQ(order[7], std::make_pair(100, 20));
  EXPECT_EQ(order[8], std::make_pair(107, 21));
  EXPECT_EQ(order[63], std::make_pair(100, 27));
}

TEST_F(FontTest, PatternTextPaintsOnlySetPixelsEachFromItsOwnEntry) {
  for (int i = 0; i < 64; ++i) patternColors[i] = static_cast<std::uint8_t>(100 + i);
  for (int r = 0; r < 8; ++r) currentFont['P' * 8 + r] = r % 2 ? 0xFF : 0x81;
  drawGlyphPattern(16, 8, 'P');
  for (int r = 0; r < 8; ++r) {
    for (int col = 0; col < 8; ++col) {
      const bool set = r % 2 || col == 0 || col == 7;
      // Entries run from the right end of each row, as the pixels are drawn: row 2, column 0 uses
      // entry 2 * 8 + 7 = 23, colour 123.
      EXPECT_EQ(at(16 + col, 8 + r), set ? 100 + r * 8 + (7 - col) : Background)
          << "row " << r << " column " << col;
    }
  }

  // Entry 7 is the top-left pixel; with the rest 0 every other stroke is colour 0.
  patternColors.fill(0);
  patternColors[7] = 15;
  glyph('Q', 0xFF);
  drawGlyphPattern(200, 100, 'Q');
  EXPECT_EQ(at(200, 100), 15);
  EXPECT_EQ(at(201, 100), 0);
  EXPECT_EQ(at(207, 107), 0);
}

TEST_F(FontTest, ABlankGlyphIsAPaperSquareOrNothing) {
  drawGlyphPattern(0, 0, 'z');
  EXPECT_EQ(untouched(), 64000);
  drawGlyph(0, 0, 'z');
  // Nine pixels are read for an eight-pixel cell, so the last one shows where the paper stops.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(row(0, r, 9), "........-");
  EXPECT_EQ(untouched(), 64000 - 64);
}

TEST_F(FontTest, HighCodesUseTheSecondHalfOfTheFont) {
  glyph(200, 0xF0);
  // Code 72 gets the opposite pattern, so cutting code 200 to seven bits would draw "....####"
  // instead.
  glyph(200 - 128, 0x0F);
  glyph(255, 0x01);
  drawGlyph(0, 0, 200);
  drawGlyph(8, 0, 255);
  EXPECT_EQ(row(0, 0, 16), "####...........#");
}

TEST_F(FontTest, TextRunsRightOneCellPerCharacterAndNeverComesBackOntoX) {
  glyph('#', 0xFF);
  drawText(0, 0, "");
  drawTextPattern(0, 0, "");
  EXPECT_EQ(untouched(), 64000);

  drawText(24, 10, "# #");  // ' ' is blank: a paper cell between two ink cells
  EXPECT_EQ(row(16, 10, 40), "--------########........########--------");
  EXPECT_EQ(row(16, 17, 40), "--------########........########--------");

  // The 33rd character goes 256 pixels right of x, not back onto x.
  clearScreen13(Background);
  // With every entry equal to the ink, pattern pixels read as '#' in row().
  patternColors.fill(textInk);
  // The '#' belongs at 8 + 32 * 8 = 264. An offset kept in eight bits would wrap from 256 to 0 and
  // put it at 8. The blanks paint nothing in pattern text, so the start of the row stays
  // untouched.
  drawTextPattern(8, 50, std::string(32, ' ') + "#");
  EXPECT_EQ(row(0, 50, 24), std::string(24, '-'));
  EXPECT_EQ(row(256, 50, 24), "--------########--------");
}

TEST_F(FontTest, CellsAreClippedOrDroppedAtTheFrameEdge) {
  glyph('#', 0xFF);
  textInk = 1;
  // Only 4 columns (316..319) and 4 rows (196..199) lie inside the 320x200 frame, which makes 16
  // pixels.
  drawGlyph(316, 196, '#');
  EXPECT_EQ(untouched(), 64000 - 16);
  EXPECT_EQ(row(316, 199, 4), "####");

  clearScreen13(Background);
  patternColors.fill(textInk);
  // In a flat frame, x = 320 on row 0 is the first pixel of row 1, so the count below would catch
  // a cell that wrapped instead of being dropped.
  drawGlyph(320, 0, '#');
  drawGlyph(0, 200, '#');
  drawTextPattern(312, 0, "###");  // the first cell fits, the rest run off the right
  EXPECT_EQ(untouched(), 64000 - 64);
  EXPECT_EQ(row(312, 7, 8), "########");
}

}  // namespace
}  // namespace nib
