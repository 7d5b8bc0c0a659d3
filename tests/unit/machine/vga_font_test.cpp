// Facts about the built 8x16 font that a glyph taken for the wrong code would break.
#include "machine/vga_font.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace nib {
namespace {

std::uint8_t row(int code, int y) {
  return VgaFont8x16[code * 16 + y];
}

bool blankGlyph(int code) {
  for (int y = 0; y < 16; ++y) {
    if (row(code, y) != 0) return false;
  }
  return true;
}

bool sameGlyph(int a, int b) {
  return std::memcmp(&VgaFont8x16[a * 16], &VgaFont8x16[b * 16], 16) == 0;
}

int fullRows(int code) {
  int n = 0;
  for (int y = 0; y < 16; ++y) n += row(code, y) == 0xFF;
  return n;
}

TEST(VgaFontTest, BlankGlyphs) {
  for (const int code : {0x00, 0x20, 0xFF})
    EXPECT_TRUE(blankGlyph(code)) << std::hex << "code " << code;
  for (int code = 0x21; code <= 0x7E; ++code)
    EXPECT_FALSE(blankGlyph(code)) << std::hex << "code " << code;
  for (int code = 0x01; code <= 0x1F; ++code)
    EXPECT_FALSE(blankGlyph(code)) << std::hex << "code " << code;
}

TEST(VgaFontTest, HorizontalLineC4) {
  EXPECT_EQ(fullRows(0xC4), 1);
  int line = 0;
  while (line < 16 && row(0xC4, line) != 0xFF) ++line;
  ASSERT_GT(line, 0);
  ASSERT_LT(line, 15);
  EXPECT_EQ(row(0xC4, line - 1), 0);
  EXPECT_EQ(row(0xC4, line + 1), 0);
  EXPECT_EQ(row(0xC4, 0), 0);
  EXPECT_EQ(row(0xC4, 15), 0);
}

TEST(VgaFontTest, BlockElements) {
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(row(0xDB, y), 0xFF) << "full block, row " << y;
    EXPECT_EQ(row(0xDC, y), y < 8 ? 0x00 : 0xFF) << "lower half, row " << y;
    EXPECT_EQ(row(0xDF, y), y < 8 ? 0xFF : 0x00) << "upper half, row " << y;
    EXPECT_EQ(row(0xDD, y), 0xF0) << "left half, row " << y;
    EXPECT_EQ(row(0xDE, y), 0x0F) << "right half, row " << y;
  }
}

// Console fonts stand single-line glyphs in for the double box lines and arrows for the
// triangles; the PC shows each of these as its own shape.
TEST(VgaFontTest, NoStandInGlyphs) {
  const struct {
    int code, notLike;
  } cases[] = {{0xCD, 0xC4}, {0xBA, 0xB3}, {0xC9, 0xDA}, {0xCE, 0xC5}, {0xB5, 0xB4},
               {0x1E, 0x18}, {0x1F, 0x19}, {0xB2, 0xB1}, {'A', 'B'},   {'O', '0'}};
  for (const auto& c : cases) {
    EXPECT_FALSE(sameGlyph(c.code, c.notLike))
        << std::hex << "codes " << c.code << " and " << c.notLike;
  }
  EXPECT_EQ(fullRows(0xCD), 2);  // the double horizontal line
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(row(0xBA, y), row(0xBA, 0)) << "double vertical line, row " << y;
  }
  const std::uint8_t bars = row(0xBA, 0);
  EXPECT_EQ(std::popcount(bars), 2);
  EXPECT_EQ(bars & (bars >> 1), 0) << "two separate lines, not one thick one";
}

}  // namespace
}  // namespace nib
