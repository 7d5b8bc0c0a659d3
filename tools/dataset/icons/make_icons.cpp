// SPDX-License-Identifier: GPL-2.0-or-later
// make_icons SOURCES OUT ICONS: the desktop icons of the game and the editor in the hicolor sizes
// (OUT/SIZE/apps/NAME.png), and as Windows icon files (ICONS/NAME.ico), drawn from the worlds' own
// tile art: Nibblot with its mouth open for the game, a wall for the editor. Each is the figure
// cropped to its pixels and blown up by a whole factor, so that the pixel art stays sharp, and
// centred on a transparent square.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/worlds_art.h"

namespace {

using namespace nib::dataset;

// 192 and 512 are also the sizes a web app manifest asks for.
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 192, 256, 512};

struct IconSource {
  const char* name;
  int world;
  int tile;
};
constexpr IconSource Icons[] = {
    {"nibblot2", 1, 14},         // Nibblot facing right, mouth open
    {"nibblot2-editor", 2, 20},  // the sandstone wall
};

struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha, row by row
};

// The one rule by which the programs turn a 6-bit colour value into 8 bits.
std::uint8_t eight(std::uint8_t six) {
  return static_cast<std::uint8_t>((six * 255 + 31) / 63);
}

// The tile's picture cut down to the box around its opaque pixels; colour 0 is transparent.
Rgba figure(const std::filesystem::path& sources, const IconSource& icon) {
  const std::filesystem::path dir = sources / "worlds";
  const std::filesystem::path own = dir / ("world" + std::to_string(icon.world));
  worlds::Colours colours{};
  worlds::readPaletteSource(dir / "palette_common.txt", colours);
  worlds::readPaletteSource(own / "palette.txt", colours);
  const worlds::Image image = worlds::readTileSource(own / "tiles.txt")[icon.tile];
  int x0 = 10, y0 = 10, x1 = -1, y1 = -1;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (image[y * 10 + x] == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0)
    throw std::runtime_error(own.string() + "/tiles.txt: tile " + std::to_string(icon.tile) +
                             " is empty");
  Rgba out{x1 - x0 + 1, y1 - y0 + 1, {}};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::uint8_t c = image[y * 10 + x];
      const std::size_t at = 3u * c;
      out.pixels.insert(out.pixels.end(),
                        {eight(colours[at]), eight(colours[at + 1]), eight(colours[at + 2]),
                         c == 0 ? std::uint8_t{0} : std::uint8_t{255}});
    }
  }
  return out;
}

Rgba scaled(const Rgba& art, int size) {
  const int k = std::max(1, size / std::max(art.width, art.height));
  const int left = (size - art.width * k) / 2, top = (size - art.height * k) / 2;
  Rgba out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0)};
  for (int y = 0; y < art.height * k; ++y) {
    for (int x = 0; x < art.width * k; ++x) {
      const std::size_t from = 4u * static_cast<std::size_t>(y / k * art.width + x / k);
      const std::size_t to = 4u * static_cast<std::size_t>((top + y) * size + left + x);
      std::copy_n(art.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return out;
}

void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An icon image as Windows keeps the small ones: a 32-bit bitmap, rows bottom-up in blue, green,
// red, alpha, and the one-bit mask below it (all clear: the alpha decides).
std::vector<std::uint8_t> iconBitmap(const Rgba& image) {
  std::vector<std::uint8_t> out;
  const auto w = static_cast<std::uint32_t>(image.width);
  const auto h = static_cast<std::uint32_t>(image.height);
  const std::uint32_t maskRow = (w + 31) / 32 * 4;
  putLittle(out, 40, 4);  // the header's size
  putLittle(out, w, 4);
  putLittle(out, 2 * h, 4);  // the picture and its mask
  putLittle(out, 1, 2);      // planes
  putLittle(out, 32, 2);     // bits a pixel
  putLittle(out, 0, 4);      // no compression
  putLittle(out, w * h * 4 + maskRow * h, 4);
  for (int i = 0; i < 4; ++i) putLittle(out, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.pixels[4u * static_cast<std::size_t>(y * image.width + x)];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  out.resize(out.size() + maskRow * h, 0);
  return out;
}

// A .ico file of the sizes Windows shows, the largest as PNG, which Windows takes at 256 pixels.
std::vector<std::uint8_t> iconFile(const Rgba& art) {
  constexpr int IcoSizes[] = {16, 24, 32, 48, 256};
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : IcoSizes) {
    const Rgba image = scaled(art, size);
    images.push_back(size == 256 ? pngBytes(size, size, image.pixels, 4) : iconBitmap(image));
  }
  std::vector<std::uint8_t> out;
  putLittle(out, 0, 2);
  putLittle(out, 1, 2);  // an icon, not a cursor
  putLittle(out, static_cast<std::uint32_t>(images.size()), 2);
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = IcoSizes[i];
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(0);  // not a palette picture
    out.push_back(0);
    putLittle(out, 1, 2);
    putLittle(out, 32, 2);
    putLittle(out, static_cast<std::uint32_t>(images[i].size()), 4);
    putLittle(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icons SOURCES OUT ICONS\n");
    return 2;
  }
  try {
    for (const IconSource& icon : Icons) {
      const Rgba art = figure(argv[1], icon);
      for (int size : Sizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        writePng(std::filesystem::path(argv[2]) / dir / "apps" / (std::string(icon.name) + ".png"),
                 size, size, scaled(art, size).pixels, 4);
      }
      writeFileIfChanged(std::filesystem::path(argv[3]) / (std::string(icon.name) + ".ico"),
                         iconFile(art));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
