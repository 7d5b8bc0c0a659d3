// SPDX-License-Identifier: GPL-2.0-or-later
// The command loop driven by the bytes a keyboard sends: both key tables in their order, the
// commands with their redraws, the count fields, the clipboard, and the idle loop that sleeps.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_fixture.h"
#include "level/level_file.h"

namespace nib {
namespace {

class EditorCommands : public EditorTest {};

// What a host reads of the running editor (the page's touch controls): what it waits for while a
// field, a preview or the help waits for a key, the commands again after, nothing once it ended.
TEST_F(EditorCommands, TheRunningStateTellsWhatTheEditorWaitsFor) {
  struct Row {
    const char* what;
    KeyBytes open, close;
    EditorActivity during;
  } rows[] = {
      {"F4, the name", tap(scan::F(4)), tap(scan::Enter), EditorActivity::TextField},
      {"F6, a count", tap(scan::F(6)), tap(scan::Esc), EditorActivity::TextField},
      {"V, the preview", tap(scan::V), tap(scan::Space), EditorActivity::Away},
      {"F1, the help", tap(scan::F1), tap(scan::Space), EditorActivity::Commands},
  };
  for (const Row& r : rows) {
    resetAll();
    press(r.open);
    std::vector<EditorActivity> seen;
    backend.onBlockedWait([&] {
      const EditorState* s = runningEditorState();
      ASSERT_NE(s, nullptr) << r.what;
      seen.push_back(s->activity);
      if (seen.size() == 1) press(r.close);
    });
    const EditorState end = run();
    EXPECT_EQ(seen, std::vector{r.during}) << r.what;
    EXPECT_EQ(end.activity, EditorActivity::Commands) << r.what;
    EXPECT_EQ(runningEditorState(), nullptr) << r.what;
  }
}

TEST_F(EditorCommands, DrawModeAcrossARowPlacesTheTileInAll32CellsAndWraps) {
  press(typeChar('1'));
  press(tapGrey(scan::Insert));
  for (int i = 0; i < 32; ++i) press(tapGrey(scan::Right));
  const EditorState s = run();

  EXPECT_TRUE(s.drawMode);
  EXPECT_EQ(s.cursorX, 1) << "Right from column 32 wraps to 1";
  EXPECT_EQ(s.cursorY, 1);
  const MazeGrid& maze = theLevelSet()[0].maze;
  for (int x = 0; x < MazeColumns; ++x) {
    EXPECT_EQ(maze.at(x, 0), TileWall) << x;
    EXPECT_EQ(maze.at(x, 1), TileNothing) << x;
    EXPECT_TRUE(cellIsSolid(x, 0, 1)) << "the wall symbol at column " << x;
  }
  EXPECT_TRUE(textAt(522, 330, "DRAW MODE", 12, 25));
  EXPECT_TRUE(textAt(494, 70, "  1  1", 10, 25));
  // The cell information is drawn before the placement, so it names what was there.
  EXPECT_TRUE(textAt(434, 40, "Nothing        ", 10, 25));
}

TEST_F(EditorCommands, CursorWrapsAtEveryEdgeAndSwitchingDrawModeOnPlacesNothing) {
  press(tapGrey(scan::Up));
  press(tapGrey(scan::Left));
  press(tap(scan::Insert));  // the keypad's Ins with Num Lock off
  press(typeChar('3'));
  const EditorState s = run();
  EXPECT_EQ(s.cursorX, 32);
  EXPECT_EQ(s.cursorY, 20);
  EXPECT_TRUE(s.drawMode);
  EXPECT_EQ(theLevelSet()[0].maze, MazeGrid{});
  EXPECT_TRUE(textAt(494, 70, " 32 20", 10, 25));
  EXPECT_EQ(px(39, 39), 0) << "the old cell's marks are gone";
}

TEST_F(EditorCommands, EveryDrawModeKeyTogglesItAndDownAndRightWrapBack) {
  press(typeChar('1'));  // a Wall, so that the walk down leaves a trace
  press(withAlt(scan::I));
  for (int i = 0; i < 20; ++i) press(tapGrey(scan::Down));
  press(withCtrl(scan::V));
  press(tapGrey(scan::Insert));
  press(typeChar('2'));
  for (int i = 0; i < 32; ++i) press(tap(0x4D));  // the keypad's Right, Num Lock off
  const EditorState s = run();
  EXPECT_EQ(s.cursorX, 1);
  EXPECT_EQ(s.cursorY, 1);
  EXPECT_TRUE(s.drawMode);
  const MazeGrid& maze = theLevelSet()[0].maze;
  for (int y = 0; y < MazeRows; ++y) {
    EXPECT_EQ(maze.at(0, y), y == 0 ? TileFood : TileWall) << "column 0 was walked down " << y;
  }
  for (int x = 0; x < MazeColumns; ++x) EXPECT_EQ(maze.at(x, 0), TileFood) << x;
}

TEST(EditorCountText, DenotesTheLowEightBitsOfTheNumber) {
  const struct {
    const char* text;
    int value;
  } rows[] = {
      {"300", 44},  {"-0", 0},    {"", 0},    {"$FF", 255}, {"$ff", 255}, {"-1", 255},
      {"255", 255}, {"999", 231}, {"12a", 0}, {"  7", 7},   {"+5", 5},    {"$", 0},
      {"-", 0},     {"1 ", 0},    {"$1G", 0}, {"-$1", 255}, {"a", 0},     {"0", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(countFromText(r.text), r.value) << '"' << r.text << '"';
}

TEST_F(EditorCommands, CountFieldsStoreWhatTheTextDenotesAndEscKeepsTheByte) {
  theLevelSet()[0].counts = {9, 9, 9, 9};
  const auto edit = [this](int fkey, const std::vector<KeyBytes>& keys) {
    press(tap(scan::F(fkey)));
    for (const KeyBytes& k : keys) press(k);
  };
  const KeyBytes bs = tap(scan::Backspace), enter = tap(scan::Enter);
  // runEditor starts from an empty set, so the counts begin at 0: "0" is the text shown.
  edit(5, {bs, typeChar('3'), typeChar('0'), typeChar('0'), enter});  // 300
  edit(6, {bs, typeChar('-'), typeChar('0'), enter});                 // -0
  edit(7, {typeChar('7'), tap(scan::Esc)});                           // 07, dropped
  run();
  EXPECT_EQ(theLevelSet()[0].counts, (std::array<std::uint8_t, 4>{44, 0, 0, 0}));
  EXPECT_TRUE(textAt(434, 140, "Normal :  44", 10, 23));
  for (int x = 30; x <= 190; ++x) ASSERT_EQ(px(x, 370), 23) << "the input field is wiped";

  theLevelSet()[0].counts = {};
  edit(5, {bs, typeChar('$'), typeChar('F'), typeChar('F'), enter});
  edit(6, {bs, typeChar('-'), typeChar('1'), enter});
  edit(7, {bs, enter});
  edit(5, {typeChar('1'), enter});  // "255" is already at the limit: the key is ignored
  run();
  EXPECT_EQ(theLevelSet()[0].counts, (std::array<std::uint8_t, 4>{255, 255, 0, 0}));
  EXPECT_TRUE(textAt(434, 160, "Chase  : 255", 10, 23));

  // Each key edits its own byte: a value only in F7's field.
  edit(7, {bs, typeChar('9'), enter});
  run();
  EXPECT_EQ(theLevelSet()[0].counts, (std::array<std::uint8_t, 4>{0, 0, 9, 0}));
}

TEST_F(EditorCommands, DeleteFillsTheMazeAndPasteBringsBackTheLastCopyOnAnyLevel) {
  press(tap(scan::F(10)));  // the clipboard starts as level 0's empty maze
  press(withAlt(scan::Digit(4)));
  press(typeChar('2'));
  press(tap(scan::Space));  // Food at (0, 0) of level 4
  press(tap(scan::F(9)));
  press(typeChar('1'));
  press(tapGrey(scan::Delete));
  press(withAlt(scan::Digit(6)));
  press(tapGrey(scan::Delete));
  press(tap(scan::F(10)));
  press(withAlt(scan::Digit(4)));
  press(tap(scan::F(10)));
  const EditorState s = run();

  MazeGrid copied;
  copied.at(0, 0) = TileFood;
  EXPECT_EQ(theLevelSet()[4].maze, copied);
  EXPECT_EQ(theLevelSet()[6].maze, copied);
  EXPECT_EQ(theLevelSet()[0].maze, MazeGrid{});
  EXPECT_EQ(s.currentLevel, 4);
  EXPECT_EQ(s.currentTile, 1);
  EXPECT_EQ(px(cellLeft(0) + 5, cellTop(0) + 5), EditorTileBase + 22) << "the Food picture";
  EXPECT_TRUE(cellIsSolid(1, 0, EditorTileBase + TileImageFloor));
  EXPECT_TRUE(textAt(434, 40, "Food           ", 10, 25));
}

TEST_F(EditorCommands, LevelKeysWrapAndRedrawTheLevelWithCursorAndTileKept) {
  press(typeChar('2'));
  press(tapGrey(scan::Right));
  press(tap(scan::Space));
  press(tap(scan::KeypadMinus));  // 0 -> 9
  press(tap(scan::Enter));        // a Food on level 9 too
  press(tap(scan::KeypadPlus));   // 9 -> 0
  press(tap(scan::KeypadPlus));   // 0 -> 1
  EditorState s = run();
  EXPECT_EQ(s.currentLevel, 1);
  EXPECT_EQ(theLevelSet()[0].maze.at(1, 0), TileFood);
  EXPECT_EQ(theLevelSet()[9].maze.at(1, 0), TileFood);
  EXPECT_EQ(theLevelSet()[1].maze.at(1, 0), TileNothing);
  EXPECT_EQ(s.cursorX, 2);
  EXPECT_EQ(s.currentTile, 2);
  EXPECT_TRUE(textAt(300, 312, "Level #:   1", 3, 23));
  EXPECT_TRUE(cellIsSolid(1, 0, EditorTileBase + TileImageFloor));

  press(withAlt(scan::Digit(9)));
  press(withAlt(scan::Digit(9)));  // the level already shown is drawn again all the same
  s = run();
  EXPECT_EQ(s.currentLevel, 9);
  EXPECT_TRUE(textAt(300, 312, "Level #:   9", 3, 23));
  // Alt-0 from another level, since the editor starts on level 0.
  press(tap(scan::KeypadPlus));
  press(withAlt(scan::Digit(0)));
  s = run();
  EXPECT_EQ(s.currentLevel, 0);
  EXPECT_TRUE(textAt(300, 312, "Level #:   0", 3, 23));
}

TEST_F(EditorCommands, EnterPlacesWhileCtrlMAndShiftTabSwitchTheView) {
  press(typeChar('7'));
  press(tap(scan::Enter));   // 1C0Dh: place
  press(withCtrl(scan::M));  // 320Dh: its character is Enter's, the view changes
  EditorState s = run();
  EXPECT_EQ(theLevelSet()[0].maze.at(0, 0), TileBlackHole);
  EXPECT_TRUE(s.userMode);
  EXPECT_TRUE(cellIsSolid(0, 0, EditorTileBase + TileImageFloor)) << "a Black Hole's picture";
  EXPECT_TRUE(textAt(522, 312, "USER MODE", 12, 25));

  press(typeChar('7'));
  press(tap(scan::Enter));
  press(withShift(scan::Tab));  // 0F00h
  press(withShift(scan::Tab));
  press(withShift(scan::Tab));
  s = run();
  EXPECT_TRUE(s.userMode);
  press(typeChar('7'));
  press(tap(scan::Enter));
  press(withShift(scan::Tab));
  press(typeChar('0'));
  press(tap(scan::Tab));  // 0F09h picks the tile; only Shift-Tab switches the view
  s = run();
  EXPECT_TRUE(s.userMode);
  EXPECT_EQ(s.currentTile, TileBlackHole);
  press(typeChar('7'));
  press(tap(scan::Enter));
  s = run();
  EXPECT_EQ(px(cellLeft(0), cellTop(0)), 15) << "the schematic Black Hole";
}

TEST_F(EditorCommands, KeypadEightWithNumLockOnSelectsTileEight) {
  machine.bios.setLocks(true, false, false);
  press(tap(scan::Up));
  EditorState s = run();
  EXPECT_EQ(s.currentTile, 8);
  EXPECT_EQ(s.cursorY, 1);
  EXPECT_TRUE(textAt(30, 340, "Nibblot Home   ", 10, 23));
  EXPECT_EQ(px(29 + 96, 319), 11);
  EXPECT_EQ(px(29, 319), 23) << "tile 0 unmarked";

  press(tapGrey(scan::Up));  // the grey arrow still moves
  s = run();
  EXPECT_EQ(s.cursorY, 20);
  machine.bios.setLocks(false, false, false);
  press(tap(scan::Up));
  s = run();
  EXPECT_EQ(s.currentTile, 0);
  EXPECT_EQ(s.cursorY, 20);
}

TEST_F(EditorCommands, TileStepsWrapRound) {
  press(typeChar(','));  // 0 -> 9
  EXPECT_EQ(run().currentTile, 9);
  press(typeChar('9'));
  press(typeChar('.'));  // 9 -> 0
  EXPECT_EQ(run().currentTile, 0);
}

TEST_F(EditorCommands, TestPlayAndPreviewKeysAreToldApartFromTheDrawModeKeys) {
  // A preview swallows the key after it; a test play of a level without food ends at once and
  // leaves that key to the editor. Either leaves the game's frame behind with the maze on it.
  enum Outcome { Played, Previewed, DrawModeToggled };
  const struct {
    const char* what;
    KeyBytes key;
    Outcome outcome;
  } rows[] = {
      {"T", typeChar('T'), Played},           {"t", typeChar('t'), Played},
      {"Alt-T", withAlt(scan::T), Played},    {"Ctrl-T", withCtrl(scan::T), Played},
      {"V", typeChar('V'), Previewed},        {"v", typeChar('v'), Previewed},
      {"Alt-V", withAlt(scan::V), Previewed}, {"Ctrl-V", withCtrl(scan::V), DrawModeToggled},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    machine.display.frame.fill(0);
    press(tapGrey(scan::Right));
    press(typeChar('1'));
    press(tap(scan::Space));  // a Wall at (1, 0); Nibblot, without a home, stands at (0, 0)
    press(row.key);
    press(typeChar('4'));
    const EditorState s = run();
    const bool left = row.outcome != DrawModeToggled;
    EXPECT_EQ(machine.display.frame[5 * 320 + 15], left ? EditorTileBase + 20 : 0);
    EXPECT_EQ(s.currentTile, row.outcome == Previewed ? 1 : 4);
    EXPECT_EQ(s.drawMode, row.outcome == DrawModeToggled);
    EXPECT_EQ(machine.display.mode, VideoMode::Planar);
    EXPECT_TRUE(
        textAt(30, 340, row.outcome == Previewed ? "Wall           " : "Mousnter wall  ", 10, 23))
        << "the editor screen is back";
  }
}

TEST_F(EditorCommands, AltRSetsTheModeAgainAndDrawsTheWholeScreen) {
  worldPalette.fill(9);
  press(typeChar('4'));
  press(tapGrey(scan::Down));
  press(withAlt(scan::R));
  const EditorState s = run();
  EXPECT_EQ(machine.display.dac, worldPalette);
  EXPECT_EQ(px(0, 0), 25);
  EXPECT_TRUE(textAt(494, 70, "  1  2", 10, 25));
  EXPECT_TRUE(textAt(30, 340, "Mousnter wall  ", 10, 23));
  EXPECT_EQ(px(29 + 48, 319), 11);
  EXPECT_EQ(px(29, 319), 25) << "the old mark went with the mode set";
  EXPECT_EQ(s.currentTile, 4);
}

TEST_F(EditorCommands, AltXEndsTheLoopAndKeysAfterItAreLeft) {
  press(withAlt(scan::X));
  press(typeChar('5'));
  EXPECT_EQ(run().currentTile, 0);
  EXPECT_EQ(run().currentTile, 5) << "the key was still waiting";

  press(typeChar('6'));
  backend.requestQuit();  // closing the window
  EXPECT_EQ(run().currentTile, 0);
}

TEST_F(EditorCommands, IdleLoopSleepsUntilTheNextBlinkChange) {
  // Ten seconds without a key: about 46 blink phases, one wait each.
  backend.scheduleBytes(10000000, {0x05, 0x85});
  const EditorState s = run();
  EXPECT_EQ(s.currentTile, 4);
  EXPECT_LE(backend.blockedWaits(), 50u);
  EXPECT_GE(backend.blockedWaits(), 45u);
  EXPECT_LE(backend.frameHashes().size(), 120u) << "a frame per wake, not per pass";
}

TEST_F(EditorCommands, TheCursorMarksBlinkAndEditingHidesThem) {
  // Tick 4 to 7 is a bright phase; the key comes in the middle of it.
  const std::uint64_t bright = (5ull * 65536 * 1000000) / 1193182;
  backend.scheduleBytes(bright, {0xE0, 0x4D, 0xE0, 0xCD});
  run();
  EXPECT_EQ(px(39 + 11, 39), 10) << "the new cell's marks after the next pass";
  EXPECT_EQ(px(39, 50), 0) << "the old cell's marks are gone";
}

}  // namespace
}  // namespace nib
