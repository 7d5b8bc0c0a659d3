// 256-colour pictures from CEL files: an 800-byte head (32-byte header, 768-byte palette) and the
// pixels, row by row. Loading, drawing through putPixelProc, releasing, and reading the palette.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "machine/heap_model.h"
#include "screen/palette.h"

namespace nib {

constexpr std::uint32_t CelHeadSize = 800;
constexpr std::uint32_t CelPaletteOffset = 32;
constexpr std::uint32_t CelHeightOffset = 4;
// The largest picture the format holds: its block of 4 + width x height bytes is sized in 16 bits.
constexpr std::uint32_t PictureMaxPixels = 0xFFFF - 4;

struct Picture {
  std::uint16_t height = 0;
  std::uint16_t width = 0;
  // What the picture takes from the heap: a 4-byte head (height, width) and then height x width
  // colour indices, top row first.
  HeapBlock block;

  // The pixels; empty when the block is too small for the sizes.
  std::span<const std::uint8_t> pixels() const;
};

// Empty when no picture is loaded.
using PictureRef = std::unique_ptr<Picture>;

// Releases what `picture` holds, then loads the named file into it. The width is what the bytes
// after the head give for the header's height, so bytes past the pixel block widen it; fewer
// pixel bytes than rows make a picture of width 0. When the heap has no block of
// 4 + width x height bytes, `picture` is left empty. A missing file, one shorter than its head,
// one of height 0 or one of more than PictureMaxPixels pixels throws RuntimeError.
void loadPicture(const std::string& name, PictureRef& picture);

// Every pixel, colour 0 included, at (x + column, y + row), clipped to the 320 x 200 frame: a
// picture wider than the frame never wraps onto the next row or round to the left edge. An empty
// reference or a picture of width or height 0 draws nothing.
void drawPicture(std::uint16_t x, std::uint16_t y, const Picture* picture);
inline void drawPicture(std::uint16_t x, std::uint16_t y, const PictureRef& picture) {
  drawPicture(x, y, picture.get());
}

void freePicture(PictureRef& picture);

// The 768 palette bytes of a CEL file as they are (values past 63 pass). Throws RuntimeError when
// the file is missing or shorter than its head.
void readPicturePalette(const std::string& name, Palette& palette);

}  // namespace nib
