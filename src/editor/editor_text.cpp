// Font capture and save, glyph drawing and the input field.
#include "editor/editor_text.h"

#include <span>

#include "editor/editor_draw.h"
#include "machine/bits.h"
#include "machine/dos_file.h"
#include "machine/vga_font.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace nib {

// Holds a 4,096-byte font, 16 bytes a glyph, and draws text from it pixel by pixel through
// putPixelProc. The array starts all zero, so text comes out as blank cells until captureVgaFont
// has filled it. Whole strings and the input field both go through drawEditorGlyph, whose opaque
// cells replace what stood there before.
EditorFont editorFont{};

void resetEditorFont() {
  editorFont.fill(0);
}

void captureVgaFont() {
  // The text screen of this machine always shows the VGA's own 8 x 16 character set.
  std::copy(std::begin(VgaFont8x16), std::end(VgaFont8x16), editorFont.begin());
}

void saveEditorFont(const std::string& name) {
  overwriteFileStart(name, std::span<const std::uint8_t>(editorFont.data(), editorFont.size()));
}

void drawEditorGlyph(std::uint16_t x, std::uint16_t y, std::uint8_t c) {
  for (int i = 1; i <= 16; ++i) {
    // 'A' (65) takes bytes 1040 to 1055; c is widened to int first, so code 255 still ends inside
    // the table.
    const std::uint8_t row = editorFont[16 * c + i - 1];
    const auto py = static_cast<std::uint16_t>(y + i);
    for (unsigned j = 0; j < 8; ++j) {
      putPixelProc(static_cast<std::uint16_t>(x + 8 - j), py,
                   testBit(row, j) ? editorInk : editorPaper);
    }
  }
}

void drawEditorText(std::uint16_t x, std::uint16_t y, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    drawEditorGlyph(static_cast<std::uint16_t>(x + 8 * i), y, static_cast<std::uint8_t>(text[i]));
  }
}

namespace {

// The cursor stands inside the cell of the next character, so drawing a glyph there also wipes it.
void drawTextCursor(std::uint16_t x, std::uint16_t y, std::size_t n, std::uint8_t colour) {
  const auto cx = static_cast<std::uint16_t>(x + 8 * n + 4);
  for (int row = 2; row <= 15; ++row) putPixelProc(cx, static_cast<std::uint16_t>(y + row), colour);
}

}  // namespace

void editLine(std::uint16_t x, std::uint16_t y, std::string& text, std::uint8_t maxLen) {
  std::string work = text.substr(0, maxLen);
  drawEditorText(x, y, work);
  drawTextCursor(x, y, work.size(), editorInk);
  std::uint8_t ch;
  do {
    ch = static_cast<std::uint8_t>(biosReadKey() & 0xFF);
    if (ch >= 32 && ch <= 127) {
      if (work.size() < maxLen) {
        work.push_back(static_cast<char>(ch));
        drawEditorGlyph(static_cast<std::uint16_t>(x + 8 * (work.size() - 1)), y, ch);
      }
    } else if (ch == 8) {
      // The blank below covers only the removed character's cell, so the cursor one cell further
      // on is wiped first.
      drawTextCursor(x, y, work.size(), editorPaper);
      if (!work.empty()) {
        work.pop_back();
        drawEditorGlyph(static_cast<std::uint16_t>(x + 8 * work.size()), y, ' ');
      }
    }
    if (work.size() < maxLen) drawTextCursor(x, y, work.size(), editorInk);
  } while (ch != 13 && ch != 27);
  if (ch == 13) text = work;
  // Wipes the cursor. After Esc the edited characters stay on the screen although text is
  // unchanged.
  drawEditorGlyph(static_cast<std::uint16_t>(x + 8 * work.size()), y, ' ');
}

}  // namespace nib
