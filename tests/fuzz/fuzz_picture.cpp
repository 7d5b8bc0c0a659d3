// Fuzzes the CEL reader: loadPicture takes the picture the bytes describe or refuses the file,
// drawPicture draws what was loaded, readPicturePalette takes the 768 palette bytes.
#include <cstring>

#include "fuzz_support.h"
#include "machine/runtime_error.h"
#include "screen/picture.h"
#include "screen/video.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  using namespace nib::fuzz;
  static Scratch scratch;
  static FuzzMachine fuzzMachine(true);
  const std::string name = scratch.put("PICTURE.CEL", data, size);

  // What the file describes: the height field and the width the bytes after the head give.
  const std::uint32_t height = size >= 6 ? data[4] | data[5] << 8 : 0;
  const std::uint64_t width = size >= CelHeadSize && height > 0 ? (size - CelHeadSize) / height : 0;
  const bool fits = size >= CelHeadSize && height > 0 && width * height <= PictureMaxPixels;

  PictureRef picture = std::make_unique<Picture>();  // a load always releases what was there
  try {
    loadPicture(name, picture);
    FUZZ_CHECK(fits);
    FUZZ_CHECK(picture != nullptr);
    FUZZ_CHECK(picture->height == height && picture->width == width);
    const std::span<const std::uint8_t> pixels = picture->pixels();
    FUZZ_CHECK(pixels.size() == width * height);
    FUZZ_CHECK(std::memcmp(pixels.data(), data + CelHeadSize, pixels.size()) == 0);
    // Anywhere on the frame or off it: only the part on the frame is drawn, nothing wraps.
    auto& frame = fuzzMachine.machine.display.frame;
    frame.fill(0xEE);
    const int x = size > 0 ? data[0] * 2 : 0, y = size > 1 ? data[1] : 0;
    drawPicture(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), picture);
    for (int fy = 0; fy < 200; ++fy) {
      for (int fx = 0; fx < 320; ++fx) {
        const bool covered = fx >= x && fx - x < static_cast<int>(width) && fy >= y &&
                             fy - y < static_cast<int>(height);
        const std::uint8_t shown = frame[static_cast<std::size_t>(fy * 320 + fx)];
        if (covered) {
          FUZZ_CHECK(
              shown ==
              pixels[static_cast<std::size_t>(fy - y) * width + static_cast<std::size_t>(fx - x)]);
        } else {
          FUZZ_CHECK(shown == 0xEE);
        }
      }
    }
  } catch (const RuntimeError& e) {
    FUZZ_CHECK(!fits);
    FUZZ_CHECK(e.code == ErrorShortRead);
    FUZZ_CHECK(picture == nullptr);
  }

  Palette palette{};
  try {
    readPicturePalette(name, palette);
    FUZZ_CHECK(size >= CelHeadSize);
    FUZZ_CHECK(std::memcmp(palette.data(), data + CelPaletteOffset, palette.size()) == 0);
  } catch (const RuntimeError& e) {
    FUZZ_CHECK(size < CelHeadSize);
    FUZZ_CHECK(e.code == ErrorShortRead);
  }
  return 0;
}
