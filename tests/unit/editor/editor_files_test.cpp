// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's file commands: the name field, saves of the level file and the maze file, the
// two kinds of load, and failures that leave the editor and its levels as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_fixture.h"
#include "level/level_file.h"
#include "posix_only.h"

namespace nib {
namespace {

// Drives the editor's save and load keys end to end, with real files in a scratch current
// directory. The press calls only queue bytes; run() plays them into an editor that starts from an
// empty level set, so each run needs its own level, name and file command. Files to be loaded must
// be on disk before run(). Results are then read from the level set in memory, the returned state,
// the planar frame and the directory. The helpers build the expected file contents by hand, so a
// save is not checked against the editor's own writer.
class EditorFiles : public EditorFileTest {
 protected:
  // The header comes first and the set's raw memory follows at LevelFileHeaderSize; bytes that
  // neither covers stay 0.
  static std::vector<std::uint8_t> levelFileBytes(const LevelSet& set) {
    std::vector<std::uint8_t> bytes(LevelFileSize);
    std::copy(LevelFileHeader.begin(), LevelFileHeader.end(), bytes.begin());
    std::memcpy(bytes.data() + LevelFileHeaderSize, &set, sizeof set);
    return bytes;
  }
  // A maze file has no header and no counts, just one byte per cell in storage order.
  static std::vector<std::uint8_t> mazeBytes(const MazeGrid& maze) {
    return std::vector<std::uint8_t>(maze.cells.begin(), maze.cells.end());
  }
};

// The two saves without a name are checked at the end: the directory may hold only the three named
// files.
TEST_F(EditorFiles, SavesWriteTheWholeSetOrOneMaze) {
  press(tap(scan::F(2)));  // no name yet: nothing happens
  press(tap(scan::F(8)));
  makeALevel();
  nameFile("set.vel");
  press(tap(scan::F(2)));
  nameFile("one.maz");
  press(tap(scan::F(8)));
  nameFile("ctrl.vel");
  press(withCtrl(scan::S));
  run();

  // The run began with an empty set, so only what makeALevel typed on level 2 differs from zero.
  LevelSet expected{};
  expected[2].maze.at(0, 0) = TileWall;
  expected[2].counts[CountNormal] = 3;
  EXPECT_EQ(contents("set.vel"), levelFileBytes(expected));
  EXPECT_EQ(contents("ctrl.vel"), levelFileBytes(expected));
  EXPECT_EQ(contents("one.maz"), mazeBytes(expected[2].maze));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ctrl.vel", "one.maz", "set.vel"}));
}

TEST_F(EditorFiles, LoadTakesAMazeForTheShownLevelOrAFullFileForAllTen) {
  LevelSet onDisk{};
  // Each level gets its own mark, so levels loaded in the wrong order would show: level 3 has Food
  // at (3, 0) and counts {1, 2, 3, 3}.
  for (int i = 0; i < LevelCount; ++i) {
    onDisk[static_cast<std::size_t>(i)].maze.at(i, 0) = TileFood;
    onDisk[static_cast<std::size_t>(i)].counts = {1, 2, 3, static_cast<std::uint8_t>(i)};
  }
  put("all.vel", levelFileBytes(onDisk));
  MazeGrid maze;
  maze.cells.fill(TileCracker);
  put("one.maz", mazeBytes(maze));

  makeALevel();
  nameFile("one.maz");
  press(tap(scan::F(3)));
  EditorState s = run();
  EXPECT_EQ(theLevelSet()[2].maze, maze);
  EXPECT_EQ(theLevelSet()[2].counts[CountNormal], 3) << "a maze file leaves the counts";
  EXPECT_EQ(theLevelSet()[0].maze, MazeGrid{});
  EXPECT_EQ(s.fileName, "one.maz");
  EXPECT_TRUE(cellIsSolid(5, 5, EditorTileBase + 21)) << "the Cracker picture";

  makeALevel();
  nameFile("all.vel");
  press(withCtrl(scan::L));
  s = run();
  // Comparing the whole set also proves that the typed Wall and Normal 3 on level 2 were replaced.
  EXPECT_EQ(theLevelSet(), onDisk);
  EXPECT_EQ(s.currentLevel, 2);
  EXPECT_TRUE(textAt(434, 200, "Bonus  :   2", 10, 23)) << "count byte 3 comes with the file";
  EXPECT_TRUE(textAt(434, 140, "Normal :   1", 10, 23));

  makeALevel();
  nameFile("missing.vel");
  press(tap(scan::F(3)));
  run();
  EXPECT_EQ(theLevelSet()[2].maze.at(0, 0), TileWall) << "a missing file loads nothing";
}

// Code 12 has no palette tile and no key of its own, so it has to come from a maze file and be
// picked up with Tab.
TEST_F(EditorFiles, TabTakesACodeAboveNineThatTheStepsLeaveAsTheyShould) {
  MazeGrid maze;
  maze.at(0, 0) = 12;
  put("odd.maz", mazeBytes(maze));
  nameFile("odd.maz");
  press(tap(scan::F(3)));
  press(tap(scan::Tab));
  EditorState s = run();
  EXPECT_EQ(s.currentTile, 12);
  EXPECT_TRUE(textAt(30, 340, "Code 12        ", 10, 23));
  EXPECT_TRUE(textAt(434, 40, "Code 12        ", 10, 25));
  // Palette marks are 12 pixels apart, so tile 8's would start at 29 + 96 = 125.
  for (int code = 0; code < 10; ++code) {
    EXPECT_NE(px(29 + 12 * code, 319), 11) << "no palette tile is marked: " << code;
  }

  nameFile("odd.maz");
  press(tap(scan::F(3)));
  press(tap(scan::Tab));
  press(typeChar(','));
  s = run();
  EXPECT_EQ(s.currentTile, 11) << "',' steps down one code at a time";
  EXPECT_TRUE(textAt(30, 340, "Code 11        ", 10, 23));

  nameFile("odd.maz");
  press(tap(scan::F(3)));
  press(tap(scan::Tab));
  // The cursor moves to the empty cell (1, 0), so a 12 found there was placed by Enter and did not
  // come from the file.
  press(tapGrey(scan::Right));
  press(tap(scan::Enter));  // places the code it picked
  press(typeChar('.'));
  s = run();
  EXPECT_EQ(theLevelSet()[0].maze.at(1, 0), 12);
  EXPECT_EQ(s.currentTile, 0) << "'.' from above 9 goes to 0";
  EXPECT_EQ(px(29, 319), 11);
}

TEST_F(EditorFiles, AShorterNameHidesTheLongerOneBeforeIt) {
  nameFile("abcdefghijklmnopqrst");
  nameFile("uvwxyz0123456789abcdefgh");  // typed past the limit of 20
  press(tap(scan::F(4)));
  // Twenty deletions empty the field only if the limit held; had all 24 characters been kept,
  // "uvwx" would stand before "x.vel".
  for (int i = 0; i < 20; ++i) press(tap(scan::Backspace));
  typeText("x.vel");
  press(tap(scan::Enter));
  const EditorState s = run();
  EXPECT_EQ(s.fileName, "x.vel");
  // The trailing blanks are compared too, so leftovers of the 20-character name would fail here.
  EXPECT_TRUE(textAt(300, 332, "x.vel               ", 3, 23));
}

TEST_F(EditorFiles, AFailedSaveShowsWhyUntilTheNextKeyAndKeepsEverything) {
  put("keep.vel", {1, 2, 3});
  makeALevel();
  nameFile("nowhere/levels.vel");  // a folder that is not there
  press(tap(scan::F(2)));
  EditorState s = run();
  EXPECT_EQ(theLevelSet()[2].maze.at(0, 0), TileWall) << "the levels in memory stay";
  EXPECT_EQ(theLevelSet()[2].counts[CountNormal], 3);
  EXPECT_EQ(s.message, "Not saved: nowhere/levels.vel: No such file or directory");
  EXPECT_TRUE(textAt(30, 360, s.message, 12, 23));

  // The next key wipes the message and still does its work.
  makeALevel();
  nameFile("nowhere/levels.vel");
  press(tap(scan::F(8)));
  press(tapGrey(scan::Right));
  s = run();
  EXPECT_TRUE(s.message.empty());
  EXPECT_EQ(s.cursorX, 2);
  // The message of 56 characters covered x = 31 to 478, and y = 370 cuts through the middle of its
  // letters.
  for (int x = 30; x <= 500; ++x) ASSERT_EQ(px(x, 370), 23) << x;

  makeALevel();
  nameFile("keep.vel/x");  // a file in the way of the folder
  press(tap(scan::F(8)));
  s = run();
  // Windows finds no such path where POSIX finds a file that is not a folder.
  EXPECT_EQ(s.message, HasPosix ? "Not saved: keep.vel/x: Not a directory"
                                : "Not saved: keep.vel/x: No such file or directory");
}

TEST_F(EditorFiles, InputAfterAFailedSaveIsTypedInTheFieldsOwnInk) {
  std::vector<std::uint8_t> rows[2];
  // The failing case must come first: both passes share one directory, and "sub" stays there once
  // it is created.
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "after a failed save" : "after a save");
    resetAll();
    if (!fails) std::filesystem::create_directory("sub");
    nameFile("sub/a.vel");
    press(tap(scan::F(2)));
    press(tap(scan::F(4)));
    // F4 opens with the old name in place, so the field should read "sub/a.velbc", 11 characters;
    // the 13 sampled below leave room after it.
    typeText("bc");  // the run ends with the field still open
    run();
    EXPECT_EQ(std::filesystem::exists("sub/a.vel"), !fails);
    std::vector<std::uint8_t>& row = rows[fails ? 1 : 0];
    for (int y = InputFieldY; y <= InputFieldY + 16; ++y) {
      for (int x = InputFieldX; x <= InputFieldX + 8 * 13; ++x) row.push_back(px(x, y));
    }
    EXPECT_EQ(std::count(row.begin(), row.end(), ColourLabelOn), 0) << "the message's ink";
    EXPECT_GT(std::count(row.begin(), row.end(), 23), 0);
  }
  EXPECT_EQ(rows[0], rows[1]) << "the field looks the same with or without the message before";
}

TEST_F(EditorFiles, ALevelFileThatEndsEarlyLoadsNothingAndSaysSo) {
  std::vector<std::uint8_t> cut = levelFileBytes(LevelSet{});
  // 700 bytes hold one full maze of 32 x 20 = 640 cells but not ten, so the file ends inside the
  // level data, not in the header.
  cut.resize(LevelFileHeaderSize + 700);
  put("cut.vel", cut);
  put("empty.vel", {});
  makeALevel();
  nameFile("cut.vel");
  press(tap(scan::F(3)));
  EditorState s = run();
  EXPECT_EQ(theLevelSet()[2].maze.at(0, 0), TileWall);
  EXPECT_EQ(theLevelSet()[2].counts[CountNormal], 3);
  EXPECT_EQ(s.message, "Not loaded: cut.vel: file ends early");
  EXPECT_TRUE(textAt(30, 360, s.message, 12, 23));

  makeALevel();
  nameFile("empty.vel");
  press(tap(scan::F(3)));
  // The next key wipes a message, so this run checks the levels and that the key still works, not
  // the text.
  press(typeChar('5'));
  s = run();
  EXPECT_EQ(theLevelSet()[2].maze.at(0, 0), TileWall);
  EXPECT_EQ(s.currentTile, 5) << "the editor goes on";
}

}  // namespace
}  // namespace nib
