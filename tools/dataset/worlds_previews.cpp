// SPDX-License-Identifier: GPL-2.0-or-later
// Previews of a world for people to look at: the tiles enlarged on the world's colours, each
// background, and a sample maze drawn with the game's own tile drawing in the normal, power-mode
// and grey bonus looks.
#include <algorithm>

#include "dataset.h"
#include "screen/video.h"
#include "world/world_resources.h"
#include "worlds_art.h"

namespace nib::dataset::worlds {

namespace {

// 32 x 20 cells: '#' wall, '.' food, 'o' Cracker, 'B' bonus, anything else empty floor.
constexpr const char* SampleMaze[20] = {
    "################################", "#..............##..............#",
    "#.####.#######.##.#######.####.#", "#o####.#######.##.#######.####o#",
    "#..............................#", "#.####.##.############.##.####.#",
    "#......##......##......##......#", "######.#####.######.#####.######",
    "     #.#................#.#     ", "######.#.######  ######.#.######",
    "      ...#  B         #...      ", "######.#.##############.#.######",
    "     #.#................#.#     ", "######.#.######..######.#.######",
    "#.............#..#.............#", "#.####.#####.#....#.#####.####.#",
    "#o...#.......#.##.#.......#...o#", "####.#.#.#####.##.#####.#.#.####",
    "#......#.......##.......#......#", "################################"};

// Figures on the sample maze: image, cell, pixel offset from the cell.
struct Figure {
  int image, x, y, dx, dy;
};
constexpr Figure SampleFigures[] = {
    {14, 6, 4, 3, 0},  // Nibblot heading right, mouth open, between two cells
    {0, 20, 4, 0, 0}, {1, 24, 14, -4, 0},
    {2, 9, 12, 0, 0}, {23, 16, 8, 2, 0},  // an eaten Mousnter's eyes on their way home
};

// The ranges that rotate in power mode, with their direction (true: down).
struct Rotation {
  int first, last;
  bool down;
};
std::vector<Rotation> powerRotations(int world) {
  if (world == 1) return {{21, 31, true}, {160, 165, false}, {192, 207, false}};
  return {{26, 31, true}, {144, 159, false}, {192, 207, false}};
}

void rotate(Colours& c, const Rotation& r) {
  const auto begin = c.begin() + 3 * r.first, end = c.begin() + 3 * (r.last + 1);
  if (r.down) {
    std::rotate(begin, begin + 3, end);
  } else {
    std::rotate(begin, end - 3, end);
  }
}

Colours greyed(const Colours& c) {
  Colours g{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>((c[3 * i] + c[3 * i + 1] + c[3 * i + 2]) / 3);
    g[3 * i] = g[3 * i + 1] = g[3 * i + 2] = v;
  }
  return g;
}

std::uint8_t eight(std::uint8_t six) {
  return static_cast<std::uint8_t>(six * 255 / 63);
}

// A picture of colour indices as RGB, each pixel `scale` times larger, placed into `rgb`.
void blit(std::vector<std::uint8_t>& rgb, int rgbWidth, int left, int top, const Pixels& pixels,
          int width, int height, int scale, const Colours& colours) {
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x) {
      const std::uint8_t c = pixels[(y / scale) * width + x / scale];
      std::uint8_t* out = &rgb[3 * ((top + y) * rgbWidth + left + x)];
      for (int k = 0; k < 3; ++k) out[k] = eight(colours[3 * c + k]);
    }
  }
}

// Where the game's tile drawing writes while a preview is made.
Pixels* target = nullptr;
void previewPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  if (x < ScreenWidth && y < ScreenHeight) (*target)[y * ScreenWidth + x] = colour;
}

// The sample maze through drawTile, then the figures, as the game paints them over the maze.
Pixels sampleScreen(const World& world, const Pixels& background) {
  Pixels frame(background.size(), 0);
  const auto savedTiles = nib::tileImages;
  const BackgroundBlock savedBackground = nib::currentBackground;
  const PutPixelProc savedProc = putPixelProc;
  std::copy(world.tiles.begin(), world.tiles.end(), nib::tileImages.begin());
  nib::currentBackground = std::make_shared<const std::vector<std::uint8_t>>(background);
  target = &frame;
  putPixelProc = previewPixel;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 32; ++x) {
      const char cell = SampleMaze[y][x];
      const TileCode code = cell == '#'   ? 1
                            : cell == '.' ? 2
                            : cell == 'o' ? 3
                            : cell == 'B' ? 10
                                          : 0;
      drawTile(static_cast<std::uint16_t>(10 * x), static_cast<std::uint16_t>(10 * y),
               tileImageFor(code));
    }
  }
  for (const Figure& f : SampleFigures) {
    const Image& sprite = world.tiles[f.image];
    for (int i = 0; i < 100; ++i) {
      if (sprite[i] == 0) continue;
      const int px = 10 * f.x + f.dx + i % 10, py = 10 * f.y + f.dy + i / 10;
      frame[py * ScreenWidth + px] = sprite[i];
    }
  }
  putPixelProc = savedProc;
  target = nullptr;
  nib::tileImages = savedTiles;
  nib::currentBackground = savedBackground;
  return frame;
}

// All 31 images at eight times their size, transparent pixels as a grey check, and the palette
// as 16 x 16 swatches below.
void writeTileSheet(const std::filesystem::path& file, const World& world) {
  constexpr int Scale = 8, Cell = 10 * Scale + 6, Columns = 8;
  constexpr int Width = Columns * Cell + 6, TilesHeight = 4 * Cell + 6;
  constexpr int Swatch = 24, Height = TilesHeight + 16 * 14 + 6;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width) * Height * 3, 40);
  for (int n = 0; n < 31; ++n) {
    const int left = 6 + (n % Columns) * Cell, top = 6 + (n / Columns) * Cell;
    for (int y = 0; y < 10 * Scale; ++y) {
      for (int x = 0; x < 10 * Scale; ++x) {
        const std::uint8_t c = world.tiles[n][(y / Scale) * 10 + x / Scale];
        std::uint8_t* out = &rgb[3 * ((top + y) * Width + left + x)];
        for (int k = 0; k < 3; ++k) {
          out[k] = c != 0 ? eight(world.colours[3 * c + k]) : ((x / 4 + y / 4) % 2 ? 70 : 90);
        }
      }
    }
  }
  for (int i = 0; i < 256; ++i) {
    const int left = 6 + (i % 16) * (Swatch + 2), top = TilesHeight + (i / 16) * 14;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < Swatch; ++x) {
        std::uint8_t* out = &rgb[3 * ((top + y) * Width + left + x)];
        for (int k = 0; k < 3; ++k) out[k] = eight(world.colours[3 * i + k]);
      }
    }
  }
  writePng(file, Width, Height, rgb);
}

}  // namespace

void writeWorldPreviews(const std::filesystem::path& previews, const World& world) {
  const std::string prefix = "world" + std::to_string(world.number) + "_";
  writeTileSheet(previews / (prefix + "tiles.png"), world);
  for (const auto& [name, pixels] : world.backgrounds) {
    std::string stem = std::filesystem::path(name).stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::uint8_t> big(640 * 400 * 3);
    blit(big, 640, 0, 0, pixels, ScreenWidth, ScreenHeight, 2, world.colours);
    writePng(previews / (prefix + stem + ".png"), 640, 400, big);

    const Pixels screen = sampleScreen(world, pixels);
    blit(big, 640, 0, 0, screen, ScreenWidth, ScreenHeight, 2, world.colours);
    writePng(previews / (prefix + stem + "_maze.png"), 640, 400, big);

    // Power mode four and eight rotations in, then the grey bonus look.
    std::vector<std::uint8_t> looks(3 * ScreenWidth * ScreenHeight * 3);
    Colours power = world.colours;
    for (int panel = 0; panel < 2; ++panel) {
      for (int step = 0; step < 4; ++step) {
        for (const Rotation& r : powerRotations(world.number)) rotate(power, r);
      }
      blit(looks, 3 * ScreenWidth, panel * ScreenWidth, 0, screen, ScreenWidth, ScreenHeight, 1,
           power);
    }
    blit(looks, 3 * ScreenWidth, 2 * ScreenWidth, 0, screen, ScreenWidth, ScreenHeight, 1,
         greyed(world.colours));
    writePng(previews / (prefix + stem + "_looks.png"), 3 * ScreenWidth, ScreenHeight, looks);
  }
}

}  // namespace nib::dataset::worlds
