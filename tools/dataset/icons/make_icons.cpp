// make_icons SOURCES OUT: the desktop icons of the game and the editor in the hicolor sizes,
// drawn from the worlds' own tile art: Nibblot with its mouth open for the game, a wall for the
// editor. Each is the figure cropped to its pixels and blown up by a whole factor, so that the
// pixel art stays sharp, and centred on a transparent square.
#include <zlib.h>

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

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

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

std::uint8_t eight(std::uint8_t six) {
  return static_cast<std::uint8_t>(six * 255 / 63);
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

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& png, const char* type,
           const std::vector<std::uint8_t>& data) {
  putBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const auto crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
  putBigEndian(png, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> png(const Rgba& image) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    throw std::runtime_error("zlib could not compress an icon");
  }
  packed.resize(packedSize);
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  putBigEndian(header, static_cast<std::uint32_t>(image.width));
  putBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icons SOURCES OUT\n");
    return 2;
  }
  try {
    for (const IconSource& icon : Icons) {
      const Rgba art = figure(argv[1], icon);
      for (int size : Sizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        writeFileIfChanged(
            std::filesystem::path(argv[2]) / dir / "apps" / (std::string(icon.name) + ".png"),
            png(scaled(art, size)));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
