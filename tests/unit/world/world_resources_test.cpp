// SPDX-License-Identifier: GPL-2.0-or-later
// World resources: the tile table, tile drawing over a background, loading a small world written
// here (memory-short paths and bad files included), the free operations and the heap model.
#include "world/world_resources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "machine/heap_model.h"
#include "machine/runtime_error.h"
#include "machine_fixture.h"
#include "posix_only.h"
#include "scratch_dir.h"
#include "screen/video.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

// Bytes counting in steps of 7 from `seed`, so that offsets and files are told apart.
Bytes counting(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  // The cast keeps the low 8 bits, so the sequence wraps: with seed 1 the bytes run 1, 8, 15, and
  // byte 37 is 260 - 256 = 4. As 7 shares no factor with 256, the pattern repeats only after 256
  // bytes, which lets a read that starts a byte or two off show up.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return b;
}
Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
  // The range must lie within the block, from + n at most b.size(), because iterators past the end
  // are undefined behaviour.
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// A 320 x 200 picture whose pixels differ from their neighbours in both directions.
Bytes pictureBlock(std::uint8_t seed) {
  Bytes b(BackgroundBytes);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Column 1 of row 1 (i = 321) with seed 9 gives 3 + 5 + 9 = 17. The cast binds before the | 1,
    // so the low bit is set on the wrapped byte and a sum that wraps to 0 still ends as 1.
    b[i] = static_cast<std::uint8_t>(i % 320 * 3 + i / 320 * 5 + seed) | 1;  // never 0
  }
  return b;
}

// --- The tile table --------------------------------------------------------------------------

TEST(TileImageFor, MapsEveryCodeToItsImage) {
  // Both ends of a range are included, and together the rows cover 0 to 255 without a gap. Codes 4
  // to 6 share the image of code 1, and codes from 13 up share the image of code 0.
  struct Range {
    int first, last, image;
  } ranges[] = {{0, 0, 30},   {1, 1, 20},   {2, 2, 22},   {3, 3, 21},   {4, 6, 20},   {7, 9, 30},
                {10, 10, 27}, {11, 11, 28}, {12, 12, 29}, {13, 14, 30}, {15, 255, 30}};
  for (const Range& r : ranges) {
    // The counter is an int so that it can reach 256 and end the last range; a byte would wrap to
    // 0 and loop for ever.
    for (int code = r.first; code <= r.last; ++code) {
      // Comparing addresses proves which element is returned even when several images hold the
      // same pixels.
      EXPECT_EQ(&tileImageFor(static_cast<TileCode>(code)), &tileImages[r.image]) << code;
    }
  }
}

// --- Drawing ---------------------------------------------------------------------------------

struct Write {
  int x, y, colour;
  friend bool operator==(const Write&, const Write&) = default;
};
// Lives outside the fixture because recordWrite is a free function with no fixture to reach. The
// fixture's constructor empties it, so one test's pixels do not count in the next.
std::vector<Write> writes;
void recordWrite(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  writes.push_back({x, y, colour});
}

class DrawTileTest : public MachineTest {
 protected:
  DrawTileTest() {
    setBiosVideoMode(BiosModeGraphics);
    // 0xEE is 238, a colour no test here draws: the mixed tile stops at 198 and the background's
    // pixels are all odd. A pixel that still holds it was not written.
    clearScreen13(0xEE);
    writes.clear();
    // Every third pixel transparent, the rest colours 100 upward.
    for (int i = 0; i < 100; ++i) mixed[i] = i % 3 == 0 ? 0 : static_cast<std::uint8_t>(100 + i);
  }

  std::uint8_t frameAt(int x, int y) const { return machine.display.frame[y * 320 + x]; }
  // Hands over a copy in shared ownership, so the picture stays alive for as long as
  // currentBackground holds it.
  void useBackground() { currentBackground = std::make_shared<const Bytes>(background); }

  TileImage mixed;
  TileImage clear{};  // all colour 0
  Bytes background = pictureBlock(9);
};

TEST_F(DrawTileTest, WithoutBackgroundColourZeroIsDrawnAsZero) {
  drawTile(20, 30, mixed);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) EXPECT_EQ(frameAt(20 + c, 30 + r), mixed[r * 10 + c]) << r << c;
  }
  // The tile covers columns 20 to 29 and rows 30 to 39, so these two pixels lie just left of its
  // first row and just right of its last one.
  EXPECT_EQ(frameAt(19, 30), 0xEE);
  EXPECT_EQ(frameAt(30, 39), 0xEE);
}

TEST_F(DrawTileTest, WithBackgroundColourZeroShowsThePictureThere) {
  useBackground();
  drawTile(20, 30, mixed);
  drawTile(130, 70, clear);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const std::uint8_t own = mixed[r * 10 + c];
      // The picture is indexed by screen position, not by position in the tile. The tile's first
      // pixel is transparent, so (20, 30) shows background byte 30 * 320 + 20 = 9620, which is 60
      // + 150 + 9 = 219.
      EXPECT_EQ(frameAt(20 + c, 30 + r), own ? own : background[(30 + r) * 320 + 20 + c]);
      EXPECT_EQ(frameAt(130 + c, 70 + r), background[(70 + r) * 320 + 130 + c]);
    }
  }
}

TEST_F(DrawTileTest, AtTheLastCellWritesExactlyItsPixels) {
  useBackground();
  // Recording the calls instead of reading the frame also checks their number and order, and would
  // show a write outside the tile.
  putPixelProc = recordWrite;
  // The tile ends at 310 + 9 = 319 and 190 + 9 = 199, so its last background read is byte 63,999,
  // the final one of the picture.
  drawTile(310, 190, mixed);
  std::vector<Write> expected;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const int own = mixed[r * 10 + c];
      expected.push_back({310 + c, 190 + r, own ? own : background[(190 + r) * 320 + 310 + c]});
    }
  }
  // Vectors compare element by element, so the pixels must arrive row by row, left to right, with
  // no repeats.
  EXPECT_EQ(writes, expected);
}

// The picture is exactly 64,000 bytes, so a read past it is caught by the sanitizer build; the
// colours handed on for off-screen pixels show that nothing was read for them either.
TEST_F(DrawTileTest, PartlyOffScreenReadsThePictureOnlyOnScreen) {
  useBackground();
  putPixelProc = recordWrite;
  drawTile(315, 195, clear);
  // Only 5 columns by 5 rows are on screen, yet all 100 pixels reach the writer; the drawing does
  // no clipping of its own.
  ASSERT_EQ(writes.size(), 100u);
  for (const Write& w : writes) {
    // Both limits matter. At (320, 195) the offset 195 * 320 + 320 still lies inside the picture,
    // at the start of row 196, so a wrapped read would not overrun. It would show as a colour
    // other than 0, since the picture has no 0 pixels.
    const bool onScreen = w.x < 320 && w.y < 200;
    EXPECT_EQ(w.colour, onScreen ? background[w.y * 320 + w.x] : 0) << w.x << "," << w.y;
  }
}

// --- Loading ---------------------------------------------------------------------------------

constexpr std::uint16_t MusicSizes[MusicCount] = {300, 400, 200};
// The sum of MusicSizes, 300 + 400 + 200. The heap cases below are built on it, so the two must
// change together.
constexpr std::size_t AllMusic = 900;

// Builds a 44-byte header for uncompressed mono sound with 8 bits a sample, then the samples. One
// byte a sample is why the byte rate at 28 equals the sample rate at 24.
Bytes waveFile(std::uint16_t rate, const Bytes& samples) {
  Bytes b(44, 0);
  auto tag = [&](std::size_t at, const char* t) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(t[i]);
  };
  auto u32 = [&](std::size_t at, std::uint32_t v) {
    // Lowest byte first, as the format requires: 8000 (0x1F40) is stored as 40 1F 00 00.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  tag(0, "RIFF");
  // The length that follows the first 8 bytes: 10 samples make a 54-byte file and a value of 46.
  u32(4, static_cast<std::uint32_t>(36 + samples.size()));
  tag(8, "WAVE");
  tag(12, "fmt ");
  u32(16, 16);
  b[20] = 1;
  b[22] = 1;
  u32(24, rate);
  u32(28, rate);
  b[32] = 1;
  b[34] = 8;
  tag(36, "data");
  u32(40, static_cast<std::uint32_t>(samples.size()));
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// The expected content of each file, by name.
Bytes paletteFile(int world) {
  return counting(800, static_cast<std::uint8_t>(world));  // bytes past 768 are ignored
}
Bytes tileFile(int world) {
  // Two leading bytes, then 31 images of 100 pixels. The seeds 11 and 12 keep clear of the
  // palettes' 1 and 2.
  return counting(3102, static_cast<std::uint8_t>(10 + world));
}
Bytes celFile(int world, int slot) {
  Bytes b(BackgroundPixelOffset, 0xCC);
  // The seeds are 2 and 3 for world 1, 4 and 5 for world 2, so a picture from the wrong slot or
  // world does not match.
  const Bytes pixels = pictureBlock(static_cast<std::uint8_t>(world * 2 + slot));
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}
Bytes musicFile(int i) {
  return counting(MusicSizes[i], static_cast<std::uint8_t>(50 + i));
}
std::uint16_t soundRate(int i) {
  return static_cast<std::uint16_t>(8000 + 1000 * i);
}
Bytes soundSamples(int i) {
  // Length, rate and content all change with the index, so a sound stored in the wrong slot fails
  // on each of them.
  return counting(static_cast<std::size_t>(10 + i), static_cast<std::uint8_t>(90 + i));
}

// Runs in a scratch directory that is also the current one, on a headless machine.
class LoadWorldTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Must be noted before the change below, since TearDown returns here. The tests and the loader
    // use bare file names, which resolve against the current directory.
    previous = fs::current_path();
    fs::current_path(dir);
    writeShared();
    writeWorld(1);
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so without this the tests that follow
    // would run from the scratch directory.
    fs::current_path(previous);
    ScratchDirTest::TearDown();
  }

  void writeShared() {
    for (int i = 0; i < SoundCount; ++i) {
      put(WorldSoundFiles[i], waveFile(soundRate(i), soundSamples(i)));
    }
    for (int i = 0; i < MusicCount; ++i) put(WorldMusicFiles[i], musicFile(i));
  }
  void writeWorld(int world) {
    // Worlds count from 1, the file name tables from 0.
    const int w = world - 1;
    put(WorldPaletteFiles[w], paletteFile(world));
    put(WorldTileFiles[w], tileFile(world));
    for (int slot = 0; slot < 2; ++slot) put(WorldBackgroundFiles[w][slot], celFile(world, slot));
  }

  void expectWorld(int world) {
    EXPECT_EQ(Bytes(worldPalette.begin(), worldPalette.end()), slice(paletteFile(world), 0, 768));
    const auto* tiles = reinterpret_cast<const std::uint8_t*>(tileImages.data());
    // Reads the images as one flat run of 31 * 100 bytes, which needs them to lie back to back.
    // The slice skips the file's two leading bytes.
    EXPECT_EQ(Bytes(tiles, tiles + 3100), slice(tileFile(world), 2, 3100));
    expectBackgrounds(world, true, true);
  }
  // Each check stops at the first missing block, so a failure reads as one line.
  void expectBackgrounds(int world, bool slot0, bool slot1) {
    const bool filled[2] = {slot0, slot1};
    for (int slot = 0; slot < 2; ++slot) {
      if (!filled[slot]) {
        EXPECT_EQ(backgroundPictures[slot], nullptr) << slot;
        continue;
      }
      // A failed ASSERT returns from this helper only; the calling test carries on.
      ASSERT_NE(backgroundPictures[slot], nullptr) << slot;
      EXPECT_EQ(*backgroundPictures[slot],
                slice(celFile(world, slot), BackgroundPixelOffset, BackgroundBytes));
    }
  }
  void expectMusic(const bool (&loaded)[MusicCount]) {
    for (int i = 0; i < MusicCount; ++i) {
      const MusicEntry& e = musicTable[i];
      if (!loaded[i]) {
        EXPECT_TRUE(e.empty()) << i;
        EXPECT_EQ(e.block, nullptr) << i;
        continue;
      }
      ASSERT_NE(e.block, nullptr) << i;
      EXPECT_EQ(e.size, MusicSizes[i]);
      EXPECT_EQ(*e.block, musicFile(i));
    }
  }
  void expectSounds(const bool (&loaded)[SoundCount]) {
    ASSERT_NE(soundTable, nullptr);
    for (int i = 0; i < SoundCount; ++i) {
      const SoundRecord& r = (*soundTable)[i];
      if (!loaded[i]) {
        EXPECT_EQ(r.data, nullptr) << i;
        EXPECT_EQ(r.rate, 0) << i;
        EXPECT_EQ(r.length, 0u) << i;
        continue;
      }
      ASSERT_NE(r.data, nullptr) << i;
      EXPECT_EQ(r.rate, soundRate(i));
      EXPECT_EQ(r.length, soundSamples(i).size());
      EXPECT_EQ(*r.data, soundSamples(i));
    }
  }

  static constexpr bool AllSounds[SoundCount] = {true, true, true, true, true, true};
  static constexpr bool EveryModule[MusicCount] = {true, true, true};

  fs::path previous;
  // The order of these three matters: the machine refers to the backend and the scope to the
  // machine, and members are destroyed in reverse order.
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

TEST_F(LoadWorldTest, WorldOneLoadsEveryResourceAsWritten) {
  worldOne = true;  // the game's flag: loading leaves it alone
  loadWorld(1);
  expectWorld(1);
  expectSounds(AllSounds);
  expectMusic(EveryModule);
  // Loading fills backgroundPictures but selects none of them.
  EXPECT_EQ(currentBackground, nullptr);
  EXPECT_TRUE(worldOne);
}

TEST_F(LoadWorldTest, WorldTwoReadsItsOwnPicturesAndTheSameSoundsAndMusic) {
  writeWorld(2);
  for (const char* name : {"WORLD1.COL", "WORLD1.PMP", "NIBBLOT.CEL", "NIBBLOT2.CEL"}) {
    // With world 1's files gone, a load that still reached for one would stop instead of passing
    // on the wrong data.
    fs::remove(name);
  }
  loadWorld(2);
  expectWorld(2);
  expectSounds(AllSounds);
  expectMusic(EveryModule);
}

TEST_F(LoadWorldTest, SoundThatDoesNotLoadIsLeftEmptyAndNothingIsSaid) {
  fs::remove("HEREDOG.WAV");
  Bytes notRiff = waveFile(soundRate(4), soundSamples(4));
  notRiff[3] = 'X';
  put("HAPPY.WAV", notRiff);
  fs::remove("TRI5.WAV");
  NIB_POSIX_ONLY("a FIFO for a sound");
  ASSERT_TRUE(makeFifo("TRI5.WAV"));  // no sound, and nothing to wait for
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  loadWorld(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The three sounds spoilt above leave slots 1, 3 and 4 empty, and the others keep their own
  // places: a failed sound does not shift those after it.
  expectSounds({true, false, true, false, false, true});
  expectMusic(EveryModule);
  expectWorld(1);
}

struct BadFileCase {
  int world;
  const char* file;
  std::optional<std::size_t> keep;  // bytes left in the file; none: the file is missing
  int code;
};

TEST_F(LoadWorldTest, MissingOrShortDataFileStopsNamingIt) {
  const BadFileCase cases[] = {
      {1, "WORLD1.COL", std::nullopt, ENOENT},
      {1, "WORLD1.COL", 767, ErrorShortRead},
      {1, "ADTHELIB.HSC", std::nullopt, ENOENT},
      {1, "FIGHT.HSC", std::nullopt, ENOENT},
      {1, "WORLD1.PMP", std::nullopt, ENOENT},
      {1, "WORLD1.PMP", 3101, ErrorShortRead},
      {1, "NIBBLOT.CEL", std::nullopt, ENOENT},
      {1, "NIBBLOT2.CEL", BackgroundPixelOffset + BackgroundBytes - 1, ErrorShortRead},
      {2, "WORLD2.PMP", 3101, ErrorShortRead},
      {2, "WVBOMBE.HSC", std::nullopt, ENOENT},
      {2, "NIBBLOT4.CEL", std::nullopt, ENOENT},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.file);
    resetWorld();
    // Each case removes or cuts a file, so the full set is written again first; otherwise the next
    // case could stop on the previous one's file.
    writeShared();
    writeWorld(c.world);
    if (c.keep) {
      Bytes b = contents(c.file);
      b.resize(*c.keep);
      put(c.file, b);
    } else {
      fs::remove(c.file);
    }
    try {
      loadWorld(c.world);
      ADD_FAILURE() << "loaded";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.file, c.file);
      EXPECT_EQ(e.code, c.code);
    }
  }
}

struct ShortHeapCase {
  const char* what;
  std::size_t largestBlock;
  bool music[MusicCount];
  bool slot0, slot1;
};

TEST_F(LoadWorldTest, WorldOneGoesWithoutWhatDoesNotFit) {
  const ShortHeapCase cases[] = {
      // 300 fits, leaving 200: too little for the 400 after it, enough for the last one
      {"music skipped", 500, {true, false, true}, false, false},
      {"no background", AllMusic + BackgroundBytes - 1, {true, true, true}, false, false},
      {"one background", AllMusic + 2 * BackgroundBytes - 1, {true, true, true}, true, false},
      {"both", AllMusic + 2 * BackgroundBytes, {true, true, true}, true, true},
  };
  for (const ShortHeapCase& c : cases) {
    SCOPED_TRACE(c.what);
    resetWorld();
    resetHeapModel();
    // The limit comes after both resets, so the whole size is free when loading starts. With
    // 64,899 bytes, the music takes 900 and leaves 63,999, one short of a picture; with 128,899
    // the second picture is the one that misses by a byte.
    limitHeapForTesting(c.largestBlock, c.largestBlock);
    loadWorld(1);
    expectMusic(c.music);
    expectBackgrounds(1, c.slot0, c.slot1);
    // Sounds do not count against the modelled heap: they all load even where the music uses up
    // the full 500 bytes.
    expectSounds(AllSounds);
  }
  // A module that cannot be loaded is still opened, so a missing one stops the program.
  resetWorld();
  limitHeapForTesting(0, 0);
  fs::remove("FIGHT.HSC");
  EXPECT_THROW(loadWorld(1), RuntimeError);
}

TEST_F(LoadWorldTest, WorldTwoMusicWithoutRoomStopsTheProgram) {
  writeWorld(2);
  // The first module takes 300, leaving 200 for the next one's 400. World 1 skips a module at this
  // point, while world 2 throws.
  limitHeapForTesting(500, 500);
  EXPECT_THROW(loadWorld(2), std::bad_alloc);
}

TEST_F(LoadWorldTest, FreeingEmptiesEverythingAndGivesTheMemoryBack) {
  const std::size_t room = AllMusic + 2 * BackgroundBytes;
  limitHeapForTesting(room, room);
  loadWorld(1);
  // Makes a second owner of the picture. Freeing has to drop this one too, or its 64,000 bytes
  // would stay taken and the room check below would fail.
  currentBackground = backgroundPictures[1];
  EXPECT_EQ(largestFreeBlock(), 0u);

  for (int twice = 0; twice < 2; ++twice) {  // the second round finds nothing to release
    freeMusic();
    freeSounds();
    freeBackgrounds();
    expectMusic({false, false, false});
    EXPECT_EQ(soundTable, nullptr);
    expectBackgrounds(1, false, false);
    EXPECT_EQ(currentBackground, nullptr);
    EXPECT_EQ(largestFreeBlock(), room);
  }

  // The world change: world 2 fits in what world 1 gave back.
  writeWorld(2);
  // The limit still stands and world 2 needs exactly that room, so anything world 1 had kept would
  // make a block miss.
  loadWorld(2);
  expectWorld(2);
  expectMusic(EveryModule);
}

// --- The heap model --------------------------------------------------------------------------

TEST(HeapModel, BlocksCountAgainstTheHeapWhileTheyLive) {
  resetHeapModel();
  limitHeapForTesting(1000, 5000);
  HeapBlock a = safeAllocBlock(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->size(), 600u);
  // One block lowers both figures: 1000 - 600 = 400 here and 5000 - 600 = 4400 below.
  EXPECT_EQ(largestFreeBlock(), 400u);
  EXPECT_EQ(freeMemory(), 4400u);
  // One byte more than is free: the safe call answers with null, the plain one throws.
  EXPECT_EQ(safeAllocBlock(401), nullptr);
  EXPECT_THROW(allocBlock(401), std::bad_alloc);

  void* raw = safeAlloc(400);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(largestFreeBlock(), 0u);
  safeFree(raw);
  EXPECT_EQ(largestFreeBlock(), 400u);

  HeapBlock shared = a;  // the bytes stay taken until the last owner lets go
  a.reset();
  EXPECT_EQ(largestFreeBlock(), 400u);
  shared.reset();
  EXPECT_EQ(largestFreeBlock(), 1000u);

  // A block from before a reset gives nothing back after it.
  HeapBlock old = allocBlock(300);
  resetHeapModel();
  limitHeapForTesting(1000, 5000);
  // Were the 300 bytes credited to the new heap, the largest block would read 1300.
  old.reset();
  EXPECT_EQ(largestFreeBlock(), 1000u);
  // The model is shared by the whole program, so the small limit must not reach later tests.
  resetHeapModel();
}

}  // namespace
}  // namespace nib
