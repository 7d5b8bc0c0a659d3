// NIBBLOT.FNT, the 8 x 8 game font, and dos.fnt, the editor's 8 x 16 font: the glyphs the text
// screen shows. The preview draws all 256 game glyphs with the game's own text drawing.
#include <algorithm>

#include "dataset.h"
#include "font_game.h"
#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "machine/vga_font.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "screen/video.h"
#include "screen_util.h"

namespace nib::dataset {

namespace {

// The 16 x 16 table of glyphs, each in a 10-pixel cell, enlarged three times.
void previewGameFont(const Context& ctx, const GameFont& font) {
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
  setBiosVideoMode(BiosModeGraphics);
  setPaletteEntry(0, 4, 8, 20);
  setPaletteEntry(1, 0, 0, 0);
  setPaletteEntry(2, 63, 63, 63);
  clearScreen13(0);
  putPixelProc = putPixel13;
  std::copy(font.begin(), font.end(), currentFont.begin());
  textInk = 2;
  textPaper = 1;
  for (int code = 0; code < 256; ++code) {
    drawGlyph(static_cast<std::uint16_t>(1 + code % 16 * 10),
              static_cast<std::uint16_t>(1 + code / 16 * 10), static_cast<std::uint8_t>(code));
  }
  const std::vector<std::uint8_t> rgb = frameToRgb(machine.display);
  resetPixelProcs();
  resetTextState();
  constexpr int Size = 160, Scale = 3;
  std::vector<std::uint8_t> big(static_cast<std::size_t>(Size * Scale) * Size * Scale * 3);
  for (int y = 0; y < Size * Scale; ++y) {
    for (int x = 0; x < Size * Scale; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y / Scale) * FrameWidth + x / Scale) * 3;
      std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                  big.begin() + (static_cast<std::ptrdiff_t>(y) * Size * Scale + x) * 3);
    }
  }
  writePng(ctx.previews / "font_8x8.png", Size * Scale, Size * Scale, big);
}

}  // namespace

void makeFonts(const Context& ctx) {
  const GameFont font = makeGameFont(ctx);
  writeFileIfChanged(ctx.out / "NIBBLOT.FNT", font);
  // The editor reads its font with bit 7 the leftmost pixel of a row, as the VGA table holds it.
  writeFileIfChanged(ctx.out / "dos.fnt", std::span<const std::uint8_t>(VgaFont8x16));
  previewGameFont(ctx, font);
}

}  // namespace nib::dataset
