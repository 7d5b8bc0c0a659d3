// The IBM PC character set (code page 437) as Unicode, and UTF-8 encoding of the result.
#pragma once

#include <cstdint>
#include <string>

namespace nib {

// The code point a PC shows for a byte: graphic symbols for 01h..1Fh and 7Fh, box drawing,
// Greek and maths above 80h. Code 0 maps to U+0000; callers that print it show a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// Appends c as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void appendUtf8(std::string& out, char32_t c);

}  // namespace nib
