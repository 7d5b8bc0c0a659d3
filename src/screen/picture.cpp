// CEL pictures: reading them whole and checked, drawing them pixel by pixel.
#include "screen/picture.h"

#include <algorithm>

#include "machine/display.h"
#include "machine/dos_file.h"
#include "machine/runtime_error.h"
#include "screen/video.h"

namespace nib {

namespace {

[[noreturn]] void refuse(const std::string& name, const char* reason) {
  throw RuntimeError(ErrorShortRead, "read", name, reason);
}

}  // namespace

std::span<const std::uint8_t> Picture::pixels() const {
  const std::size_t n = std::size_t{width} * height;
  if (block == nullptr || block->size() < 4 + n) return {};
  return {block->data() + 4, n};
}

void loadPicture(const std::string& name, PictureRef& picture) {
  freePicture(picture);  // the old block goes first, whatever happens to the new one
  InputFile file(name);
  const std::uint64_t size = file.size();
  if (size < CelHeadSize) refuse(name, "not a picture: shorter than its head");
  file.seek(CelHeightOffset);
  std::uint8_t field[2];
  file.read(field, sizeof field);
  const std::uint32_t height = field[0] | (field[1] << 8);
  if (height == 0) refuse(name, "not a picture: no rows");
  // 64-bit quotient: the pixel count is checked before anything is narrowed to 16 bits.
  const std::uint64_t width = (size - CelHeadSize) / height;
  const std::uint64_t pixels = width * height;
  if (pixels > PictureMaxPixels) refuse(name, "picture too large");

  // At most 4 + 65,531 bytes: the size fits the 16 bits the heap asks for.
  HeapBlock block = safeAllocBlock(static_cast<std::uint16_t>(4 + pixels));
  if (block == nullptr) {
    file.close();
    return;
  }
  auto loaded = std::make_unique<Picture>();
  loaded->height = static_cast<std::uint16_t>(height);
  loaded->width = static_cast<std::uint16_t>(width);
  std::uint8_t* head = block->data();
  head[0] = static_cast<std::uint8_t>(loaded->height & 0xFF);
  head[1] = static_cast<std::uint8_t>(loaded->height >> 8);
  head[2] = static_cast<std::uint8_t>(loaded->width & 0xFF);
  head[3] = static_cast<std::uint8_t>(loaded->width >> 8);
  file.seek(CelHeadSize);
  file.read(head + 4, pixels);
  file.close();
  loaded->block = std::move(block);
  picture = std::move(loaded);
}

void drawPicture(std::uint16_t x, std::uint16_t y, const Picture* picture) {
  // Nothing here waits, so key events and timer work cannot run between two pixels: the picture
  // is whole before anything else sees the frame, as with interrupts held off.
  if (picture == nullptr) return;
  const std::span<const std::uint8_t> pixels = picture->pixels();
  if (pixels.empty()) return;  // no sizes, or a block that falls short of them
  if (x >= FrameWidth || y >= FrameHeight) return;
  const int columns = std::min(int{picture->width}, FrameWidth - x);
  const int rows = std::min(int{picture->height}, FrameHeight - y);
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* pixel =
        pixels.data() + std::size_t{picture->width} * static_cast<std::size_t>(r);
    for (int c = 0; c < columns; ++c) {
      putPixelProc(static_cast<std::uint16_t>(x + c), static_cast<std::uint16_t>(y + r), pixel[c]);
    }
  }
}

void freePicture(PictureRef& picture) {
  picture.reset();
}

void readPicturePalette(const std::string& name, Palette& palette) {
  InputFile file(name);
  file.seek(CelPaletteOffset);
  file.read(palette.data(), palette.size());
  file.close();
}

}  // namespace nib
