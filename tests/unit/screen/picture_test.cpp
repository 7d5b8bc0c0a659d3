// CEL pictures: widths from the file size, refused files, the heap's say, drawing at the edges.
#include "screen/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "host/headless/headless_backend.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "machine/runtime_error.h"
#include "scratch_dir.h"
#include "screen/video.h"

namespace nib {
namespace {

// A CEL file: height at offset 4, palette bytes 32..799 counting up (past 63 too), then
// `pixelBytes` pixels counting from 1 so that every position is told apart and 0 appears.
Bytes cel(std::uint16_t height, std::size_t pixelBytes) {
  Bytes b(800 + pixelBytes, 0xCC);
  b[4] = static_cast<std::uint8_t>(height & 0xFF);
  b[5] = static_cast<std::uint8_t>(height >> 8);
  for (int i = 0; i < 768; ++i) b[32 + i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < pixelBytes; ++i) b[800 + i] = static_cast<std::uint8_t>(i + 1);
  return b;
}

class PictureTest : public ScratchDirTest {
 protected:
  PictureTest() { setBiosVideoMode(BiosModeGraphics); }

  // A small picture already held, to see that every load lets it go.
  PictureRef held() { return made(1, 1); }

  // A picture put together by hand: pixels 1, 2, 3... row by row.
  static PictureRef made(std::uint16_t width, std::uint16_t height) {
    auto p = std::make_unique<Picture>();
    p->height = height;
    p->width = width;
    p->block = std::make_shared<Bytes>(4 + width * height);
    for (int i = 0; i < width * height; ++i) (*p->block)[4 + i] = static_cast<std::uint8_t>(i + 1);
    return p;
  }
  static Bytes pixelsOf(const Picture& p) { return Bytes(p.pixels().begin(), p.pixels().end()); }

  RuntimeError loadError(const std::string& name, PictureRef& ref) {
    try {
      loadPicture(name, ref);
    } catch (const RuntimeError& e) {
      return e;
    }
    ADD_FAILURE() << name << " loaded";
    return RuntimeError(0, "", "", "");
  }

  auto& frame() { return machine.display.frame; }

  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

TEST_F(PictureTest, WidthIsWhatTheBytesAfterTheHeadGiveForTheHeight) {
  struct Case {
    std::uint16_t height;
    std::size_t pixelBytes;
    std::uint16_t width;
  } cases[] = {
      {200, 64000, 320},  // the full screen, a 64,800-byte file
      {200, 64199, 320},  // fewer than `height` extra bytes change nothing
      {200, 63999, 319}, {10, 25, 2},
      {200, 64200, 321},                     // trailing bytes widen it past the screen
      {1, 1, 1},         {1, 65531, 65531},  // one long row: the format's limit
      {64000, 64000, 1}, {19, 65531, 3449},  // 65,531 pixels
      {5, 0, 0},         {201, 200, 0},      // fewer pixel bytes than rows: width 0
      {65535, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " rows, " << c.pixelBytes << " bytes");
    const Bytes file = cel(c.height, c.pixelBytes);
    put(path("p.cel"), file);
    PictureRef ref = held();
    loadPicture(path("p.cel"), ref);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->height, c.height);
    EXPECT_EQ(ref->width, c.width);
    const std::size_t n = std::size_t{c.width} * c.height;
    EXPECT_EQ(pixelsOf(*ref), Bytes(file.begin() + 800, file.begin() + 800 + n));
  }
}

TEST_F(PictureTest, BadFilesAreRefusedWithTheirNameAndNothingHeld) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"a few bytes", {1, 2, 3}},
      {"one byte short of the head", Bytes(799, 1)},
      {"height 0", cel(0, 64000)},
      {"one pixel past the format's limit", cel(1, 65532)},
      {"65,532 pixels in four rows", cel(4, 65532)},
      {"a row too long for 16 bits", cel(1, 70000)},
      {"65,535 pixels", cel(65535, 65535)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(path("bad.cel"), c.bytes);
    PictureRef ref = held();
    const RuntimeError e = loadError(path("bad.cel"), ref);
    EXPECT_EQ(e.code, ErrorShortRead);
    EXPECT_EQ(e.file, path("bad.cel"));
    EXPECT_EQ(ref, nullptr);
  }
}

TEST_F(PictureTest, RandomBytesLoadConsistentlyOrAreRefused) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  int loaded = 0;
  for (int i = 0; i < 300; ++i) {
    Bytes b(std::uniform_int_distribution<std::size_t>(0, 3000)(random));
    for (auto& v : b) v = static_cast<std::uint8_t>(byte(random));
    if (i % 3 == 0 && b.size() > 5) b[5] = 0;  // small heights, so some of them load
    put(path("noise.cel"), b);
    PictureRef ref;
    try {
      loadPicture(path("noise.cel"), ref);
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, ErrorShortRead);
      EXPECT_EQ(ref, nullptr);
      continue;
    }
    ASSERT_NE(ref, nullptr);
    ++loaded;
    EXPECT_EQ(ref->pixels().size(), std::size_t{ref->width} * ref->height);
    EXPECT_EQ(ref->width, (b.size() - 800) / ref->height);
    drawPicture(0, 0, ref);  // in bounds of its own pixels: the sanitizers would tell
  }
  EXPECT_GT(loaded, 0);
}

TEST_F(PictureTest, FailuresAreReportedAtOnceAndLeaveNothingPending) {
  std::filesystem::create_directory(path("folder"));
  PictureRef ref = held();
  RuntimeError e = loadError(path("missing.cel"), ref);
  EXPECT_EQ(e.code, ENOENT);
  EXPECT_EQ(e.operation, "open");
  EXPECT_EQ(e.file, path("missing.cel"));
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(loadError(path("folder"), ref).code, EISDIR);

  // The next file is judged on its own.
  put(path("good.cel"), cel(2, 6));
  Palette palette;
  readPicturePalette(path("good.cel"), palette);
  loadPicture(path("good.cel"), ref);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->width, 3);
}

TEST_F(PictureTest, APictureTakesItsBlockFromTheHeapUntilFreed) {
  put(path("p.cel"), cel(10, 30));  // 3 x 10: a block of 34 bytes
  put(path("big.cel"), cel(10, 40));
  limitHeapForTesting(33, 1000);
  PictureRef ref;
  loadPicture(path("p.cel"), ref);
  EXPECT_EQ(ref, nullptr);

  limitHeapForTesting(34 + 44, 1000);
  loadPicture(path("p.cel"), ref);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->width, 3);
  EXPECT_EQ(largestFreeBlock(), 44u);
  EXPECT_EQ(freeMemory(), 1000u - 34);
  // The old block is let go before the new one is asked for, so both need not fit at once.
  loadPicture(path("big.cel"), ref);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->width, 4);
  EXPECT_EQ(freeMemory(), 1000u - 44);
  freePicture(ref);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(freeMemory(), 1000u);

  // A failed load still lets the old picture go.
  loadPicture(path("p.cel"), ref);
  limitHeapForTesting(40, 1000);
  loadPicture(path("big.cel"), ref);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(freeMemory(), 1000u);
}

TEST_F(PictureTest, PaletteIsTheHeadsBytesUncheckedAndAShortHeadStops) {
  Bytes file = cel(1, 1);
  put(path("p.cel"), file);
  Palette palette{};
  readPicturePalette(path("p.cel"), palette);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), file.begin() + 32));
  EXPECT_EQ(palette[10], 70);  // values above 63 pass through

  file.resize(799);
  put(path("short.cel"), file);
  try {
    readPicturePalette(path("short.cel"), palette);
    ADD_FAILURE() << "short head read";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, ErrorShortRead);
    EXPECT_EQ(e.file, path("short.cel"));
  }
  EXPECT_THROW(readPicturePalette(path("missing.cel"), palette), RuntimeError);
}

TEST_F(PictureTest, AFullScreenPictureCoversEverythingBeneathItColourZeroIncluded) {
  put(path("screen.cel"), cel(200, 64000));
  PictureRef ref;
  loadPicture(path("screen.cel"), ref);
  clearScreen13(0xEE);
  drawPicture(0, 0, ref);
  for (int i = 0; i < 64000; ++i) {
    ASSERT_EQ(frame()[i], static_cast<std::uint8_t>(i + 1)) << "pixel " << i;
  }
}

TEST_F(PictureTest, DrawingIsClippedOrDroppedAtTheFrameEdge) {
  const PictureRef p = made(4, 3);  // pixels 1..12

  struct Shown {
    int fx, fy, colour;
  };
  struct Case {
    std::uint16_t x, y;
    std::vector<Shown> shown;
  } cases[] = {
      {318, 198, {{318, 198, 1}, {319, 198, 2}, {318, 199, 5}, {319, 199, 6}}},
      {320, 0, {}},
      {0, 200, {}},
      // Far right, not left of the frame: nothing comes round to column 0.
      {65534, 0, {}},
      {0, 65535, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
    clearScreen13(0xEE);
    drawPicture(c.x, c.y, p.get());
    std::vector<std::uint8_t> expected(64000, 0xEE);
    for (const Shown& s : c.shown)
      expected[static_cast<std::size_t>(s.fy * 320 + s.fx)] = static_cast<std::uint8_t>(s.colour);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame().begin()));
  }

  // Wider than the frame: each row stops at its right edge instead of running into the next.
  const PictureRef wide = made(321, 2);
  clearScreen13(0xEE);
  drawPicture(0, 0, wide);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 320; ++c) {
      ASSERT_EQ(frame()[r * 320 + c], static_cast<std::uint8_t>(r * 321 + c + 1)) << c << ", " << r;
    }
  }
  EXPECT_EQ(frame()[640], 0xEE);
  // As wide as the format allows, drawn off the left edge: no column wraps round in 16 bits.
  const PictureRef longest = made(65531, 1);
  clearScreen13(0xEE);
  drawPicture(5, 0, longest);
  EXPECT_EQ(Bytes(frame().begin(), frame().begin() + 6), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1}));
  EXPECT_EQ(frame()[319], static_cast<std::uint8_t>(315));
  EXPECT_EQ(std::count(frame().begin() + 320, frame().end(), 0xEE), 64000 - 320);

  clearScreen13(0xEE);
  drawPicture(0, 0, nullptr);
  drawPicture(0, 0, made(0, 200));
  PictureRef broken = made(1, 1);
  broken->height = 200;  // sizes the block does not hold
  broken->width = 320;
  drawPicture(0, 0, broken);
  const Picture none;
  drawPicture(0, 0, &none);
  EXPECT_EQ(std::count(frame().begin(), frame().end(), 0xEE), 64000);
}

}  // namespace
}  // namespace nib
