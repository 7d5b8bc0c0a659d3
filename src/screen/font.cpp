// Glyph and string drawing through putPixelProc, and the program-wide text state.
#include "screen/font.h"

#include "machine/bits.h"
#include "machine/dos_file.h"
#include "screen/video.h"

namespace nib {

FontData currentFont{};
std::uint8_t textInk = TextInkInitial;
std::uint8_t textPaper = TextPaperInitial;
std::array<std::uint8_t, 64> patternColors{};

void loadFont(const std::string& name, FontData& out) {
  InputFile file(name);
  file.read(out.data(), out.size());
  file.close();
}

namespace {

// Walks a glyph as the original did, each row from its right end (bit 0) to its left (bit 7).
template <typename Pixel>
void walkGlyph(std::uint16_t x, std::uint16_t y, std::uint8_t code, Pixel pixel) {
  for (unsigned r = 0; r < 8; ++r) {
    // Code 65, row 2 reads byte 522; the highest, code 255, row 7, reads 2047, the table's last,
    // so no code can run past it.
    const std::uint8_t row = currentFont[code * 8u + r];
    for (unsigned b = 0; b < 8; ++b) {
      // Bit 0 lands at x + 7 and bit 7 at x. The sums are cut to 16 bits: x = 65532 puts bit 0 at
      // column 3.
      pixel(static_cast<std::uint16_t>(x + 7 - b), static_cast<std::uint16_t>(y + r), r, b,
            testBit(row, b));
    }
  }
}

template <typename Glyph>
void walkText(std::uint16_t x, std::uint16_t y, std::string_view text, Glyph glyph) {
  std::uint16_t offset = 0;
  for (char c : text) {
    // Where char is signed, -1 becomes code 255, so the upper 128 glyphs stay reachable from text.
    glyph(static_cast<std::uint16_t>(x + offset), y, static_cast<std::uint8_t>(c));
    offset = static_cast<std::uint16_t>(offset + 8);
  }
}

}  // namespace

void drawGlyph(std::uint16_t x, std::uint16_t y, std::uint8_t code) {
  walkGlyph(x, y, code, [](std::uint16_t px, std::uint16_t py, unsigned, unsigned, bool set) {
    // Clear pixels are written too, so a new glyph fully replaces the old one in its cell.
    putPixelProc(px, py, set ? textInk : textPaper);
  });
}

void drawGlyphPattern(std::uint16_t x, std::uint16_t y, std::uint8_t code) {
  walkGlyph(x, y, code, [](std::uint16_t px, std::uint16_t py, unsigned r, unsigned b, bool set) {
    // Row 2, bit 7 takes entry 23. Clear pixels are skipped, leaving the background in place.
    if (set) putPixelProc(px, py, patternColors[r * 8 + b]);
  });
}

void drawText(std::uint16_t x, std::uint16_t y, std::string_view text) {
  walkText(x, y, text, drawGlyph);
}

void drawTextPattern(std::uint16_t x, std::uint16_t y, std::string_view text) {
  walkText(x, y, text, drawGlyphPattern);
}

// Leaves putPixelProc as it is: the drawing target is not part of this state.
void resetTextState() {
  currentFont.fill(0);
  textInk = TextInkInitial;
  textPaper = TextPaperInitial;
  patternColors.fill(0);
}

}  // namespace nib
