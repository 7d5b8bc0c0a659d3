// The built start picture, fonts, sound effects and placeholder levels, read by the programs'
// own loaders: they load, and they look and sound as a player needs them to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/headless_backend.h"
#include "level/level_file.h"
#include "level/maze.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "program_state.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "sound/sound_effects.h"

namespace nib {
namespace {

std::string dataFile(const char* name) {
  return (std::filesystem::path(NIB_DATA_DIR) / name).string();
}

std::vector<std::uint8_t> fileBytes(const char* name) {
  std::ifstream in(dataFile(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Perceived brightness of a palette entry, 0..63.
double brightness(const Palette& p, std::uint8_t c) {
  return 0.299 * p[c * 3] + 0.587 * p[c * 3 + 1] + 0.114 * p[c * 3 + 2];
}

class DatasetScreenFontsSoundsTest : public ProgramStateTest {
 protected:
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

TEST_F(DatasetScreenFontsSoundsTest, StartPictureFillsTheScreenAndTheLevelTextStandsOut) {
  const std::string cel = dataFile("SCREEN.CEL");
  EXPECT_EQ(std::filesystem::file_size(cel), 800u + 320 * 200);
  PictureRef picture;
  loadPicture(cel, picture);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 320);
  EXPECT_EQ(picture->height, 200);
  Palette palette;
  readPicturePalette(cel, palette);
  EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](std::uint8_t v) { return v <= 63; }));

  // "Level number 10", the longest text, in colour 0 at (100, 50): every pixel beneath it must
  // differ clearly from colour 0, or strokes of the text vanish.
  const auto pixels = picture->pixels();
  double closest = 63;
  for (int y = 50; y < 58; ++y) {
    for (int x = 100; x < 100 + 15 * 8; ++x) {
      const std::uint8_t c = pixels[y * 320 + x];
      EXPECT_NE(c, 0) << "at " << x << ", " << y;
      closest = std::min(closest, std::abs(brightness(palette, c) - brightness(palette, 0)));
    }
  }
  EXPECT_GT(closest, 30);
  // A picture, not a flat fill.
  std::array<bool, 256> used{};
  for (std::uint8_t c : pixels) used[c] = true;
  EXPECT_GT(std::count(used.begin(), used.end(), true), 40);
}

// Glyph rows of a font: `rows` bytes per glyph, bit 7 the leftmost pixel.
struct FontCase {
  const char* file;
  std::size_t size;
  int rows;
};

TEST_F(DatasetScreenFontsSoundsTest, FontsHoldThePcCharacterSetWithTheLeftmostPixelInBit7) {
  for (const FontCase& f : {FontCase{"NIBBLOT.FNT", 2048, 8}, FontCase{"dos.fnt", 4096, 16}}) {
    SCOPED_TRACE(f.file);
    const std::vector<std::uint8_t> font = fileBytes(f.file);
    ASSERT_EQ(font.size(), f.size);
    const auto glyph = [&](int code) {
      return std::vector<std::uint8_t>(font.begin() + code * f.rows,
                                       font.begin() + (code + 1) * f.rows);
    };
    // C4h is the single horizontal box line: full rows, the others empty.
    const auto line = glyph(0xC4);
    EXPECT_GT(std::count(line.begin(), line.end(), 0xFF), 0);
    EXPECT_EQ(std::count(line.begin(), line.end(), 0xFF) + std::count(line.begin(), line.end(), 0),
              f.rows);
    // 'L' has its stem on the left: the top row of the letter lies in the high bits.
    const auto l = glyph('L');
    const auto top = std::find_if(l.begin(), l.end(), [](std::uint8_t r) { return r != 0; });
    ASSERT_NE(top, l.end());
    EXPECT_EQ(*top & 0x0F, 0) << "row " << int(*top);
    // DBh is the full block; B3h the vertical line, the same in every row.
    const auto block = glyph(0xDB);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t r) { return r == 0xFF; }));
    const auto bar = glyph(0xB3);
    EXPECT_TRUE(
        std::all_of(bar.begin(), bar.end(), [&](std::uint8_t r) { return r == bar[0] && r; }));
    // Every printable ASCII character has a picture; space has none.
    for (int c = '!'; c <= '~'; ++c) {
      const auto g = glyph(c);
      EXPECT_TRUE(std::any_of(g.begin(), g.end(), [](std::uint8_t r) { return r != 0; }))
          << char(c);
    }
    const auto space = glyph(' ');
    EXPECT_TRUE(std::all_of(space.begin(), space.end(), [](std::uint8_t r) { return r == 0; }));
  }
  FontData loaded{};
  loadFont(dataFile("NIBBLOT.FNT"), loaded);
}

TEST_F(DatasetScreenFontsSoundsTest, SoundsLoadAndAreAudibleWithoutClipping) {
  struct Case {
    const char* file;
    double maxSeconds;
    bool startsLoud;  // heard the moment its event happens (the door squeak restarts every tick)
  } cases[] = {{"DEADDOG.WAV", 2.5, true}, {"HEREDOG.WAV", 1.5, true},
               {"NIII.WAV", 0.25, true},   {"TRI5.WAV", 2.5, false},
               {"HAPPY.WAV", 2.5, false},  {"BIGROARS.WAV", 2.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SoundRecord record;
    ASSERT_EQ(LoadSound(dataFile(c.file), record), WaveLoaded);
    ASSERT_TRUE(record.data);
    EXPECT_TRUE(record.rate == 11025 || record.rate == 22050);
    EXPECT_EQ(std::filesystem::file_size(dataFile(c.file)), 44u + record.length);
    const std::vector<std::uint8_t>& s = *record.data;
    ASSERT_EQ(s.size(), record.length);
    const double seconds = double(record.length) / record.rate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, c.maxSeconds);
    double sum = 0;
    int peak = 0;
    for (std::uint8_t v : s) {
      const int a = std::abs(int(v) - 128);
      sum += a * a;
      peak = std::max(peak, a);
    }
    const double rms = std::sqrt(sum / static_cast<double>(s.size()));
    EXPECT_GT(rms, 16) << "too quiet";  // about -18 dB of full scale
    EXPECT_GT(peak, 64);
    EXPECT_LT(peak, 128) << "clipped";
    if (!c.startsLoud) continue;
    const std::size_t firstTwentyMs = record.rate / 50;
    EXPECT_TRUE(std::any_of(s.begin(), s.begin() + firstTwentyMs,
                            [](std::uint8_t v) { return std::abs(int(v) - 128) > 24; }));
  }
}

TEST_F(DatasetScreenFontsSoundsTest, TheTenLevelsEachHaveOneHomeOfEachKindAndThingsToEat) {
  EXPECT_EQ(std::filesystem::file_size(dataFile("NIBBLOT.VEL")), LevelFileSize);
  LevelSet set{};
  readLevelSet(dataFile("NIBBLOT.VEL"), set);
  for (int n = 0; n < LevelCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const auto& cells = set[n].maze.cells;
    EXPECT_EQ(std::count(cells.begin(), cells.end(), TileNibblotHome), 1);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), TileMousntersHome), 1);
    EXPECT_GT(std::count(cells.begin(), cells.end(), TileFood), 50);
    EXPECT_GT(std::count(cells.begin(), cells.end(), TileCracker), 0);
    EXPECT_TRUE(
        std::all_of(cells.begin(), cells.end(), [](TileCode c) { return c <= TileMousntersHome; }));
    EXPECT_GT(set[n].counts[CountNormal] + set[n].counts[CountChase] + set[n].counts[CountHunt], 0);
  }
}

}  // namespace
}  // namespace nib
