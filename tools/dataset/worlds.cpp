// SPDX-License-Identifier: GPL-2.0-or-later
// The two graphic worlds: palettes (COL), tile images (PMP) and background pictures (CEL), made
// from the text sources in data/worlds, with previews of each world.
#include <stdexcept>

#include "dataset.h"
#include "worlds_art.h"

namespace nib::dataset {

namespace {

using namespace worlds;

const char* const BackgroundNames[2][2] = {{"NIBBLOT.CEL", "NIBBLOT2.CEL"},
                                           {"NIBBLOT3.CEL", "NIBBLOT4.CEL"}};

void put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// An Animator CEL: the 32-byte header, the world's colours so that picture viewers show it as the
// game does, then the pixels.
std::vector<std::uint8_t> celFile(const Pixels& pixels, const Colours& colours) {
  // Sized once: growing it by insert trips a false bounds warning of GCC 12 in optimised builds.
  std::vector<std::uint8_t> out(800 + pixels.size(), 0);
  put16(out, 0, 0x9119);  // the format's magic number
  put16(out, 2, ScreenWidth);
  put16(out, 4, ScreenHeight);
  out[10] = 8;  // bits per pixel; 0 at 11: not compressed
  put16(out, 12, static_cast<unsigned>(pixels.size() & 0xFFFF));
  put16(out, 14, static_cast<unsigned>(pixels.size() >> 16));
  std::copy(colours.begin(), colours.end(), out.begin() + 32);
  std::copy(pixels.begin(), pixels.end(), out.begin() + 800);
  return out;
}

std::vector<std::uint8_t> tileFile(const Tiles& tiles) {
  std::vector<std::uint8_t> out = {31, 100};  // images and bytes per image; nothing reads them
  for (const Image& image : tiles) out.insert(out.end(), image.begin(), image.end());
  return out;
}

World readWorld(const Context& ctx, int number) {
  const std::filesystem::path dir = ctx.sources / "worlds";
  const std::filesystem::path own = dir / ("world" + std::to_string(number));
  World world{number, {}, {}, {}};
  readPaletteSource(dir / "palette_common.txt", world.colours);
  readPaletteSource(own / "palette.txt", world.colours);
  world.tiles = readTileSource(own / "tiles.txt");
  const std::filesystem::path source = own / "backgrounds.txt";
  const std::vector<Background> backgrounds = readBackgroundSource(source);
  for (int slot = 0; slot < 2; ++slot) {
    const char* want = BackgroundNames[number - 1][slot];
    if (backgrounds.size() <= static_cast<std::size_t>(slot) || backgrounds[slot].file != want) {
      sourceError(source,
                  backgrounds.size() > static_cast<std::size_t>(slot) ? backgrounds[slot].line : 1,
                  std::string("picture ") + std::to_string(slot + 1) + " of this world is " + want);
    }
    world.backgrounds.emplace_back(want, drawBackground(backgrounds[slot]));
  }
  if (backgrounds.size() > 2) sourceError(source, backgrounds[2].line, "a world has two pictures");
  return world;
}

}  // namespace

void makeWorlds(const Context& ctx) {
  for (int number = 1; number <= 2; ++number) {
    const World world = readWorld(ctx, number);
    const std::string n = std::to_string(number);
    writeFileIfChanged(ctx.out / ("WORLD" + n + ".COL"), world.colours);
    writeFileIfChanged(ctx.out / ("WORLD" + n + ".PMP"), tileFile(world.tiles));
    for (const auto& [name, pixels] : world.backgrounds) {
      writeFileIfChanged(ctx.out / name, celFile(pixels, world.colours));
    }
    writeWorldPreviews(ctx.previews, world);
  }
}

}  // namespace nib::dataset
