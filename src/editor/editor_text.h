// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's text: the 8 x 16 font of the text screen, captured at start-up and written to
// "dos.fnt", opaque glyphs and lines on the planar screen, and the one-line input field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nib {

// Glyph c is bytes 16c..16c+15, a row a byte from the top, bit 7 the leftmost pixel.
using EditorFont = std::array<std::uint8_t, 4096>;
extern EditorFont editorFont;
// All glyphs blank, as before the capture. For tests.
void resetEditorFont();

// Copies the font the text screen shows into editorFont.
void captureVgaFont();
// Writes editorFont over the first 4,096 bytes of the existing file `name`; a missing or
// write-protected file stops the program (RuntimeError), and the rest of the file stays.
void saveEditorFont(const std::string& name);

// Glyph c opaquely in editorInk on editorPaper, in columns x + 1..x + 8 and rows y + 1..y + 16.
void drawEditorGlyph(std::uint16_t x, std::uint16_t y, std::uint8_t c);
// Character i at x + 8i.
void drawEditorText(std::uint16_t x, std::uint16_t y, std::string_view text);

// Lets the user edit `text` in place, at most maxLen characters of 32..127; Backspace deletes.
// Enter hands back what is shown, Esc leaves `text` as it was.
void editLine(std::uint16_t x, std::uint16_t y, std::string& text, std::uint8_t maxLen);

}  // namespace nib
