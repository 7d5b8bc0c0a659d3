// SCREEN.CEL, the start picture behind the "Level number" screen, with its own palette. The
// preview shows it as the game does: loaded by the game's reader, "Level number 1" on it.
#include <algorithm>
#include <cstring>

#include "dataset.h"
#include "font_game.h"
#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "screen/video.h"
#include "screen_art.h"
#include "screen_util.h"

namespace nib::dataset {

namespace {

// An Animator CEL: 32-byte header, the palette, the pixels.
std::vector<std::uint8_t> celFile(const StartPicture& picture) {
  std::vector<std::uint8_t> file(CelHeadSize + picture.pixels.size());
  const auto put16 = [&](std::size_t at, std::uint32_t v) {
    file[at] = static_cast<std::uint8_t>(v);
    file[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(0, 0x9119);  // the format's magic number
  put16(2, ScreenWidth);
  put16(4, ScreenHeight);
  file[10] = 8;  // bits per pixel
  put16(12, ScreenWidth * ScreenHeight);
  put16(14, ScreenWidth * ScreenHeight >> 16);
  std::copy(picture.palette.begin(), picture.palette.end(), file.begin() + CelPaletteOffset);
  std::copy(picture.pixels.begin(), picture.pixels.end(), file.begin() + CelHeadSize);
  return file;
}

void preview(const Context& ctx) {
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
  setBiosVideoMode(BiosModeGraphics);
  const std::string cel = (ctx.out / "SCREEN.CEL").string();
  PictureRef picture;
  loadPicture(cel, picture);
  Palette palette;
  readPicturePalette(cel, palette);
  putPixelProc = putPixel13;
  clearScreen13(0);
  setPalette(palette);
  drawPicture(0, 0, picture);
  const GameFont font = makeGameFont(ctx);
  std::copy(font.begin(), font.end(), currentFont.begin());
  patternColors.fill(0);
  drawTextPattern(100, 50, "Level number 1");
  const std::vector<std::uint8_t> rgb = frameToRgb(machine.display);
  resetPixelProcs();
  resetTextState();
  writePng(ctx.previews / "start_screen.png", ScreenWidth, ScreenHeight, rgb);
  // Twice the size, to look at the detail.
  std::vector<std::uint8_t> big(rgb.size() * 4);
  for (int y = 0; y < ScreenHeight * 2; ++y) {
    for (int x = 0; x < ScreenWidth * 2; ++x) {
      std::copy_n(rgb.begin() + ((y / 2) * ScreenWidth + x / 2) * 3, 3,
                  big.begin() + (y * ScreenWidth * 2 + x) * 3);
    }
  }
  writePng(ctx.previews / "start_screen_x2.png", ScreenWidth * 2, ScreenHeight * 2, big);
}

}  // namespace

void makeStartScreen(const Context& ctx) {
  writeFileIfChanged(ctx.out / "SCREEN.CEL", celFile(drawStartPicture(ctx)));
  preview(ctx);
}

}  // namespace nib::dataset
