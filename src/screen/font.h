// SPDX-License-Identifier: GPL-2.0-or-later
// The 8x8 game font and the text drawn with it on the graphics screen: two-colour text (ink and
// paper) and pattern text (set pixels only, each in its own colour).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nib {

// 256 glyphs of 8 row bytes, top row first; bit 7 of a row is its leftmost pixel.
using FontData = std::array<std::uint8_t, 2048>;

// The font the drawing services use; all glyphs blank until the program loads one into it.
extern FontData currentFont;
// Colours of set and clear pixels in two-colour text.
extern std::uint8_t textInk;
extern std::uint8_t textPaper;
// Pattern text colours: entry row * 8 + bit colours the pixel of that row in column 7 - bit.
extern std::array<std::uint8_t, 64> patternColors;

constexpr std::uint8_t TextInkInitial = 7;
constexpr std::uint8_t TextPaperInitial = 0;

// The first 2,048 bytes of the named file; the rest is ignored. A missing or shorter file's
// error (the system's code for the open, 100 for the short read) is kept pending: the next
// checked file operation throws it.
void loadFont(const std::string& name, FontData& out);

// All 64 pixels of the cell at (x, y): set ones in textInk, clear ones in textPaper.
void drawGlyph(std::uint16_t x, std::uint16_t y, std::uint8_t code);
// Only the set pixels, coloured from patternColors.
void drawGlyphPattern(std::uint16_t x, std::uint16_t y, std::uint8_t code);
// One 8-pixel cell per character, left to right on one line. The offset is 16-bit: a long text
// runs on to the right (and off the frame), it never wraps or comes back onto x.
void drawText(std::uint16_t x, std::uint16_t y, std::string_view text);
void drawTextPattern(std::uint16_t x, std::uint16_t y, std::string_view text);

// Back to the start state: blank font, ink 7, paper 0, pattern colours 0. For tests.
void resetTextState();

}  // namespace nib
