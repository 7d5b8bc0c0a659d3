// The built graphic worlds, read by the game's own loaders: sizes and headers, both worlds
// loading, transparent sprite rings, the shared colours, and the looks a player depends on
// (power mode shimmers, walls stand out, backgrounds stay calm, the worlds differ).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/headless_backend.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "program_state.h"
#include "screen/picture.h"
#include "world/world_resources.h"

namespace nib {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What the game holds after loadWorld, copied out so that both worlds can be compared.
struct LoadedWorld {
  Palette palette;
  std::array<TileImage, TileImageCount> tiles;
  std::array<Bytes, 2> backgrounds;

  // Brightness as the grey bonus look shows it: the average of red, green and blue.
  double grey(std::uint8_t entry, const Palette& p) const {
    return (p[3 * entry] + p[3 * entry + 1] + p[3 * entry + 2]) / 3.0;
  }
  double grey(std::uint8_t entry) const { return grey(entry, palette); }
  // Mean brightness of the drawn (non-zero) pixels of an image.
  double imageGrey(int image) const {
    double sum = 0;
    int n = 0;
    for (std::uint8_t c : tiles[image]) {
      if (c != 0) sum += grey(c), ++n;
    }
    return n ? sum / n : 0;
  }
};

// Runs in the data directory the build made, on a headless machine, as the game does.
class DatasetWorldsTest : public ProgramStateTest {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(NIB_DATA_DIR);
  }
  void TearDown() override { fs::current_path(previous); }

  LoadedWorld load(int world) {
    resetWorld();
    loadWorld(world);
    LoadedWorld w{worldPalette, tileImages, {}};
    for (int slot = 0; slot < 2; ++slot) {
      if (backgroundPictures[slot]) w.backgrounds[slot] = *backgroundPictures[slot];
    }
    return w;
  }

  fs::path previous;
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

constexpr int WallTile = 20, FloorTile = 30;

TEST_F(DatasetWorldsTest, FilesHaveTheSizesAndHeadersTheirReadersCheck) {
  for (const char* name : {"WORLD1.COL", "WORLD2.COL"}) {
    EXPECT_EQ(fs::file_size(name), 768u) << name;
  }
  for (const char* name : {"WORLD1.PMP", "WORLD2.PMP"}) {
    EXPECT_EQ(fs::file_size(name), 3102u) << name;
  }
  for (const auto& names : WorldBackgroundFiles) {
    for (const char* name : names) {
      const Bytes b = fileBytes(name);
      ASSERT_EQ(b.size(), 64800u) << name;
      EXPECT_EQ(b[4] | b[5] << 8, 200) << name;
      EXPECT_EQ(b[2] | b[3] << 8, 320) << name;
      PictureRef picture;
      loadPicture(name, picture);  // the picture reader takes the world pictures too
      ASSERT_NE(picture, nullptr) << name;
      EXPECT_EQ(picture->width, 320) << name;
      EXPECT_EQ(picture->height, 200) << name;
    }
  }
}

TEST_F(DatasetWorldsTest, BothWorldsLoadWithTheirFilesWhole) {
  for (int world = 1; world <= 2; ++world) {
    SCOPED_TRACE(world);
    const LoadedWorld w = load(world);
    EXPECT_EQ(Bytes(w.palette.begin(), w.palette.end()), fileBytes(WorldPaletteFiles[world - 1]));
    const Bytes pmp = fileBytes(WorldTileFiles[world - 1]);
    const auto* tiles = reinterpret_cast<const std::uint8_t*>(w.tiles.data());
    EXPECT_EQ(Bytes(tiles, tiles + 3100), Bytes(pmp.begin() + 2, pmp.end()));
    for (int slot = 0; slot < 2; ++slot) {
      const Bytes cel = fileBytes(WorldBackgroundFiles[world - 1][slot]);
      EXPECT_EQ(w.backgrounds[slot], Bytes(cel.begin() + 800, cel.end())) << slot;
    }
  }
}

TEST_F(DatasetWorldsTest, SpritesKeepATransparentRingAndTheFloorIsAllTransparent) {
  for (int world = 1; world <= 2; ++world) {
    const LoadedWorld w = load(world);
    for (int image = 0; image < TileImageCount; ++image) {
      const TileImage& t = w.tiles[image];
      int drawn = 0;
      for (int i = 0; i < 100; ++i) {
        const int r = i / 10, c = i % 10;
        const bool ring = r == 0 || r == 9 || c == 0 || c == 9;
        if (ring && image != WallTile) {  // walls join their neighbours
          EXPECT_EQ(t[i], 0) << "world " << world << " image " << image << " at " << c << "," << r;
        }
        drawn += t[i] != 0;
      }
      if (image == FloorTile) {
        EXPECT_EQ(drawn, 0) << "world " << world;
      } else if (image == WallTile) {
        EXPECT_EQ(drawn, 100) << "world " << world << ": a wall hides the background";
      } else {
        EXPECT_GE(drawn, 4) << "world " << world << " image " << image << " shows something";
      }
    }
  }
}

TEST_F(DatasetWorldsTest, PalettesHoldTheTextColoursAndTheGreyRamp) {
  static constexpr std::uint8_t text[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int world = 1; world <= 2; ++world) {
    const LoadedWorld w = load(world);
    for (int i = 0; i < 16; ++i) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(w.palette[3 * i + k], text[i][k]) << world << " " << i;
    }
    int before = -1;
    for (int i = 16; i < 32; ++i) {
      const std::uint8_t g = w.palette[3 * i];
      EXPECT_TRUE(w.palette[3 * i + 1] == g && w.palette[3 * i + 2] == g) << world << " " << i;
      EXPECT_GT(g, before) << world << " " << i;
      before = g;
    }
    EXPECT_EQ(w.palette[3 * 16], 0);
    EXPECT_EQ(w.palette[3 * 31], 63);
  }
}

// Power mode rotates three runs per world: each must hold differing colours and be drawn with,
// or nothing on the screen would shimmer.
TEST_F(DatasetWorldsTest, EveryPowerModeRunIsDrawnAndChangesWhenRotated) {
  struct Run {
    int world, first, last;
  } const runs[] = {{1, 21, 31}, {1, 160, 165}, {1, 192, 207},
                    {2, 26, 31}, {2, 144, 159}, {2, 192, 207}};
  for (const Run& run : runs) {
    SCOPED_TRACE(std::to_string(run.world) + ": " + std::to_string(run.first) + "-" +
                 std::to_string(run.last));
    const LoadedWorld w = load(run.world);
    int distinct = 0;
    for (int e = run.first; e < run.last; ++e) {
      distinct += !std::equal(&w.palette[3 * e], &w.palette[3 * e + 3], &w.palette[3 * e + 3]);
    }
    EXPECT_GE(distinct, (run.last - run.first) / 2);
    // A tile repeats all over the maze, so a few of its pixels count; a picture needs more.
    long inTiles = 0, inPictures = 0;
    const auto inRun = [&](std::uint8_t c) { return c >= run.first && c <= run.last; };
    for (const TileImage& t : w.tiles) inTiles += std::count_if(t.begin(), t.end(), inRun);
    for (const Bytes& b : w.backgrounds) inPictures += std::count_if(b.begin(), b.end(), inRun);
    EXPECT_TRUE(inTiles >= 2 || inPictures >= 20) << inTiles << " " << inPictures;
  }
}

// Walls, Nibblot and the Food must stand out from every background, also in the grey bonus look,
// and a background stays quiet: little spread of brightness.
TEST_F(DatasetWorldsTest, FiguresAndWallsStandOutFromCalmBackgrounds) {
  for (int world = 1; world <= 2; ++world) {
    const LoadedWorld w = load(world);
    for (int slot = 0; slot < 2; ++slot) {
      SCOPED_TRACE("world " + std::to_string(world) + " picture " + std::to_string(slot));
      double sum = 0, squares = 0;
      for (std::uint8_t c : w.backgrounds[slot]) sum += w.grey(c), squares += w.grey(c) * w.grey(c);
      const double n = static_cast<double>(w.backgrounds[slot].size());
      const double mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
      EXPECT_LT(mean, 16) << "dark behind the maze";
      EXPECT_LT(spread, 6) << "calm behind the maze";
      for (int image : {WallTile, 12, 22, 21, 0}) {
        EXPECT_GT(w.imageGrey(image) - mean, 12) << "image " << image;
      }
    }
  }
}

TEST_F(DatasetWorldsTest, NibblotOpensItsMouthAndFacesFourWays) {
  for (int world = 1; world <= 2; ++world) {
    const LoadedWorld w = load(world);
    for (int d = 1; d <= 4; ++d) {
      const TileImage& closed = w.tiles[4 * d];
      const TileImage& open = w.tiles[4 * d + 2];
      const auto drawn = [](const TileImage& t) { return 100 - std::count(t.begin(), t.end(), 0); };
      EXPECT_GT(drawn(closed), drawn(open)) << "world " << world << " direction " << d;
      for (int other = d + 1; other <= 4; ++other) {
        EXPECT_NE(w.tiles[4 * d + 2], w.tiles[4 * other + 2]) << world << " " << d << " " << other;
      }
    }
  }
}

TEST_F(DatasetWorldsTest, TheSecondWorldLooksDifferent) {
  const LoadedWorld one = load(1), two = load(2);
  for (int image : {0, 1, 2, 3, 20, 21, 22, 23, 27, 28, 29}) {
    EXPECT_NE(one.tiles[image], two.tiles[image]) << "image " << image;
  }
  // Background colours, compared as they show: mean colour apart by a clear step.
  auto meanColour = [](const LoadedWorld& w, int slot) {
    std::array<double, 3> m{};
    for (std::uint8_t c : w.backgrounds[slot]) {
      for (int k = 0; k < 3; ++k) m[k] += w.palette[3 * c + k];
    }
    for (double& v : m) v /= static_cast<double>(w.backgrounds[slot].size());
    return m;
  };
  const std::array<std::array<double, 3>, 4> means = {meanColour(one, 0), meanColour(one, 1),
                                                      meanColour(two, 0), meanColour(two, 1)};
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      double d = 0;
      for (int k = 0; k < 3; ++k) d += std::abs(means[a][k] - means[b][k]);
      EXPECT_GT(d, 2.0) << "pictures " << a << " and " << b;
    }
  }
  EXPECT_NE(one.backgrounds[0], one.backgrounds[1]);
  EXPECT_NE(two.backgrounds[0], two.backgrounds[1]);
}

}  // namespace
}  // namespace nib
