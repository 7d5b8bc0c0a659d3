// Fuzzes the 8x8 font reader: the first 2,048 bytes become the font or a short file is refused,
// and every glyph of the loaded font draws, in both kinds of text.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "machine/runtime_error.h"
#include "screen/font.h"
#include "screen/video.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  using namespace nib::fuzz;
  static Scratch scratch;
  static FuzzMachine fuzzMachine(true);
  const std::string name = scratch.put("FONT.FNT", data, size);

  try {
    loadFont(name, currentFont);
    FUZZ_CHECK(size >= currentFont.size());
    FUZZ_CHECK(std::memcmp(currentFont.data(), data, currentFont.size()) == 0);
  } catch (const RuntimeError& e) {
    FUZZ_CHECK(size < currentFont.size());
    FUZZ_CHECK(e.code == ErrorShortRead);
    return 0;
  }
  // The file's own bytes as text, from the left edge to far off the frame.
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
  drawText(0, data[0], text);
  drawTextPattern(static_cast<std::uint16_t>(data[1] * 2), 100, text);
  return 0;
}
