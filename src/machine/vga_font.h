// The 8x16 glyphs of the PC character set as a VGA draws them, made at build time.
#pragma once

#include <cstdint>

namespace nib {

// Glyph c is bytes 16c..16c+15, one byte per row from the top, bit 7 the leftmost pixel.
extern const std::uint8_t VgaFont8x16[256 * 16];

}  // namespace nib
