// SPDX-License-Identifier: GPL-2.0-or-later
// The graphic worlds' sources (palette text, tile text art, background parameters) read into
// memory, the background designs, and the previews; shared by the worlds_*.cpp files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace nib::dataset::worlds {

using Colours = std::array<std::uint8_t, 768>;  // 256 entries of red, green, blue, 0..63
using Image = std::array<std::uint8_t, 100>;    // 10 x 10 colour indices, row by row
using Tiles = std::array<Image, 31>;
using Pixels = std::vector<std::uint8_t>;  // a 320 x 200 picture, row by row

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int WallImage = 20;
constexpr int FloorImage = 30;

// One line of a source with its number, for error messages.
struct SourceLine {
  int number;
  std::string text;
};
// The lines of a source file with comments ("#" to the end) and trailing blanks removed; art
// lines are kept whole, since "#" may be a pixel there.
std::vector<SourceLine> readLines(const std::filesystem::path& file, bool keepComments);
// Throws std::runtime_error "FILE:LINE: what".
[[noreturn]] void sourceError(const std::filesystem::path& file, int line, const std::string& what);
std::vector<std::string> words(const std::string& text);

// Applies the entries of a palette source onto `colours`.
void readPaletteSource(const std::filesystem::path& file, Colours& colours);
// All 31 images; every image but the wall must keep its outer ring transparent.
Tiles readTileSource(const std::filesystem::path& file);

// One background: the file it becomes, its design and the design's parameters.
struct Background {
  std::filesystem::path source;
  int line = 0;  // where its "picture" line is
  std::string file;
  std::string design;
  struct Value {
    int line;
    std::vector<double> numbers;
  };
  std::map<std::string, Value> values;
};
std::vector<Background> readBackgroundSource(const std::filesystem::path& file);
// Draws the design; throws naming the source line of a missing or bad parameter.
Pixels drawBackground(const Background& background);

struct World {
  int number;
  Colours colours;
  Tiles tiles;
  std::vector<std::pair<std::string, Pixels>> backgrounds;  // file name, pixels
};
void writeWorldPreviews(const std::filesystem::path& previews, const World& world);

}  // namespace nib::dataset::worlds
