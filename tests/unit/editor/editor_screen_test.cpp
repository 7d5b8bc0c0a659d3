// The editor screen on the planar frame: the start-up screen at its documented pixels, the
// schematic symbols, the palette marks, the blink of the cursor marks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "editor_fixture.h"

namespace nib {
namespace {

class EditorScreen : public EditorTest {};

// The planar frame as a picture through the default colours, to look at when a test fails.
void writePlanarPpm(const Display& d, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n640 400\n255\n";
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t c = d.planarPixel(x, y);
      const DacTable& dac = defaultDac();
      for (int k = 0; k < 3; ++k) out.put(static_cast<char>(dacTo8Bit(dac[3 * c + k])));
    }
  }
}

TEST_F(EditorScreen, StartUpShowsLevelZeroEmptyWithTheCursorAtOneOne) {
  theLevelSet()[0].maze.at(3, 3) = TileWall;  // runEditor must start from an empty set
  const EditorState s = run();
  if (const char* dir = std::getenv("NIB_EDITOR_PPM")) {
    writePlanarPpm(machine.display, std::string(dir) + "/editor-startup.ppm");
  }
  EXPECT_EQ(s.cursorX, 1);
  EXPECT_EQ(s.cursorY, 1);

  // Background, the three raised panels and one sunken one, by their corners and insides.
  EXPECT_EQ(px(0, 0), 25);
  EXPECT_EQ(px(30, 30), 27) << "raised: top-left in colour A";
  EXPECT_EQ(px(404, 272), 20) << "raised: bottom-right in colour B";
  EXPECT_EQ(px(35, 265), 23);
  EXPECT_EQ(px(430, 38), 20) << "sunken: top-left in colour B";
  EXPECT_EQ(px(566, 58), 27);
  EXPECT_EQ(px(600, 360), 25) << "inside of the mode label panel";

  // Every cell Nothing, drawn as its picture, between the grid lines.
  for (int c = 0; c < MazeColumns; ++c) {
    for (int r = 0; r < MazeRows; ++r) {
      ASSERT_TRUE(cellIsSolid(c, r, EditorTileBase + TileImageFloor)) << c << ", " << r;
    }
  }
  EXPECT_EQ(px(39, 100), 0);
  EXPECT_EQ(px(391, 100), 0);
  EXPECT_EQ(px(200, 259), 0);

  EXPECT_TRUE(textAt(434, 40, "Nothing        ", 10, 25));
  EXPECT_TRUE(textAt(494, 70, "  1  1", 10, 25));
  EXPECT_EQ(px(440, 74), EditorTileBase + TileImageFloor) << "the enlarged cell";
  EXPECT_EQ(px(459, 93), EditorTileBase + TileImageFloor);
  EXPECT_TRUE(textAt(434, 140, "Normal :   0", 10, 23));
  EXPECT_TRUE(textAt(434, 160, "Chase  :   0", 10, 23));
  EXPECT_TRUE(textAt(434, 180, "Hunt   :   0", 10, 23));
  EXPECT_TRUE(textAt(434, 200, "Bonus  :   0", 10, 23));
  EXPECT_TRUE(textAt(300, 312, "Level #:   0", 3, 23));
  EXPECT_TRUE(textAt(300, 332, "NO NAME            ", 3, 23));
  EXPECT_TRUE(textAt(522, 312, "USER MODE", 7, 25));
  EXPECT_TRUE(textAt(522, 330, "DRAW MODE", 7, 25));
  EXPECT_TRUE(textAt(30, 340, "Nothing        ", 10, 23));

  // Tile 0 stands in its colour 11 frame, the others in the palette panel's 23.
  EXPECT_EQ(px(29, 319), 11);
  EXPECT_EQ(px(41, 330), 11);
  EXPECT_EQ(px(40, 325), 11) << "two pixels wide at the right";
  EXPECT_EQ(px(30, 320), EditorTileBase + TileImageFloor);
  EXPECT_EQ(px(41, 319), 11);
  EXPECT_EQ(px(53, 319), 25) << "tile 1 has no mark";
  EXPECT_EQ(px(42, 320), EditorTileBase + tileForCode[1]);
}

TEST_F(EditorScreen, SchematicSymbolsTellTheCodesApart) {
  // Wall kinds by their white dots, the Black Hole by its crossed diagonals.
  const struct {
    TileCode code;
    std::vector<std::pair<int, int>> white;
  } rows[] = {
      {TileWall, {}},
      {TileMousnterWall, {{4, 5}}},
      {TileNibblotWall, {{1, 2}, {8, 2}, {1, 8}, {8, 8}}},
      {TileBothWall, {{1, 2}, {8, 2}, {1, 8}, {8, 8}, {4, 5}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.code));
    drawSymbol(100, 100, row.code);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        bool white = false;
        for (auto [wx, wy] : row.white) white |= wx == x && wy == y;
        ASSERT_EQ(px(100 + x, 100 + y), white ? 15 : 1) << x << ", " << y;
      }
    }
  }
  drawSymbol(100, 100, TileBlackHole);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(px(100 + x, 100 + y), x == y || x + y == 9 ? 15 : 0) << x << ", " << y;
    }
  }
  // Pictures for the rest; the homes as Nibblot and a Mousnter.
  const struct {
    TileCode code;
    int image;
  } pictures[] = {{TileNothing, TileImageFloor},
                  {TileFood, 22},
                  {TileCracker, 21},
                  {TileNibblotHome, 12},
                  {TileMousntersHome, 0}};
  for (const auto& p : pictures) {
    drawSymbol(100, 100, p.code);
    EXPECT_EQ(px(105, 105), EditorTileBase + p.image) << int(p.code);
  }
  // A code beyond the names draws nothing: the cell keeps what it showed.
  drawSymbol(100, 100, 12);
  EXPECT_EQ(px(105, 105), EditorTileBase + 0);
}

TEST_F(EditorScreen, PictureViewShowsTheGamesTilesForEveryCode) {
  MazeGrid maze;
  const TileCode codes[] = {TileWall, TileBothWall, TileBlackHole, TileNibblotHome, 12};
  for (int i = 0; i < 5; ++i) maze.at(i, 0) = codes[i];
  drawMazeView(maze, true);
  EXPECT_TRUE(cellIsSolid(0, 0, EditorTileBase + 20));
  EXPECT_TRUE(cellIsSolid(1, 0, EditorTileBase + 20)) << "a door looks like Wall";
  EXPECT_TRUE(cellIsSolid(2, 0, EditorTileBase + TileImageFloor)) << "a Black Hole like Nothing";
  EXPECT_TRUE(cellIsSolid(3, 0, EditorTileBase + TileImageFloor));
  EXPECT_TRUE(cellIsSolid(4, 0, EditorTileBase + tileForCode[12]));
  EXPECT_EQ(putPixelProc, plotPlanar);
}

TEST_F(EditorScreen, UnmarkingLeavesTheFillColourFrameInsideThePalettePanel) {
  drawEditorFrame();
  markPaletteEntry(3, true);
  EXPECT_EQ(px(29 + 36, 319), 11);
  EXPECT_TRUE(textAt(30, 340, "Cracker        ", 10, 23));
  markPaletteEntry(3, false);
  for (int x = 65; x <= 77; ++x) {
    EXPECT_EQ(px(x, 319), 23) << x;
    EXPECT_EQ(px(x, 330), 23) << x;
  }
  EXPECT_EQ(px(76, 325), 23);
  EXPECT_EQ(px(28, 325), 25) << "the panel around the frames";
  EXPECT_TRUE(textAt(30, 340, "Cracker        ", 10, 23)) << "unmarking leaves the name";
}

TEST_F(EditorScreen, CodesWithoutANameShowTheirNumberAndMarkNoPaletteTile) {
  EXPECT_EQ(tileNameFor(9), "Mousnters Home ");
  EXPECT_EQ(tileNameFor(10), "Code 10        ");
  EXPECT_EQ(tileNameFor(255), "Code 255       ");
  drawEditorFrame();
  const std::uint8_t before = px(160, 325);
  markPaletteEntry(12, true);
  EXPECT_TRUE(textAt(30, 340, "Code 12        ", 10, 23));
  EXPECT_EQ(px(160, 325), before) << "nothing drawn past the ten palette tiles";
  drawCellInfo(12, 5, 6, false);
  EXPECT_TRUE(textAt(434, 40, "Code 12        ", 10, 25));
}

TEST_F(EditorScreen, CursorMarksBlinkFourTicksOnAndFourOff) {
  // The BIOS tick is 65,536 / 1,193,182 s, about 54.9 ms.
  const struct {
    std::uint64_t tick;
    std::uint8_t colour;
  } rows[] = {{0, 0}, {3, 0}, {4, 10}, {7, 10}, {8, 0}, {12, 10}};
  for (const auto& row : rows) {
    machine.sleepUntil((row.tick * 65536 * 1000000 + 1193181) / 1193182);
    ASSERT_EQ(biosTicksNow(), row.tick);
    blinkCursor(2, 3);
    EXPECT_EQ(px(39 + 22, 39 + 33), row.colour) << row.tick;
    EXPECT_EQ(px(50 + 22, 50 + 33), row.colour) << row.tick;
    const std::uint64_t next = nextBlinkChange();
    EXPECT_EQ(biosTickCount(next) % 4, 0u);
    EXPECT_EQ(biosTickCount(next) / 4, row.tick / 4 + 1);
    EXPECT_EQ(biosTickCount(next - 1) / 4, row.tick / 4);
  }
}

}  // namespace
}  // namespace nib
