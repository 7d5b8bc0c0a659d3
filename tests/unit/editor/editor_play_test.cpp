// The preview and the test play: the game's frame, the game's own level code, and the editor
// coming back with its state and its levels as they were.
#include "editor/editor_play.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "editor_fixture.h"
#include "host/audio_mixer.h"
#include "level/level_file.h"
#include "world/mousnter.h"
#include "world/nibblot.h"

namespace nib {
namespace {

// Thrown by the pause hook, which only a test sets: a run that should have ended long before
// is stopped instead of running on for ever.
struct RunTooLong {};
void stopTheRun() {
  throw RunTooLong{};
}

// One character a cell: '#' Wall, '.' Food, 'o' Cracker, ' ' Nothing, 'N' Nibblot Home,
// 'M' Mousnters Home, 'h' Black Hole; what the rows leave out is Wall.
MazeGrid maze(std::initializer_list<const char*> rows) {
  MazeGrid m;
  m.cells.fill(TileWall);
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; row[x] != 0; ++x) {
      const char c = row[x];
      m.at(x, y) = c == 'N'   ? TileNibblotHome
                   : c == 'M' ? TileMousntersHome
                   : c == 'h' ? TileBlackHole
                   : c == '.' ? TileFood
                   : c == 'o' ? TileCracker
                   : c == ' ' ? TileNothing
                              : TileWall;
    }
    ++y;
  }
  return m;
}

class EditorPlay : public EditorFileTest {
 protected:
  void SetUp() override {
    EditorFileTest::SetUp();
    PauseHook = stopTheRun;
  }
  // The maze as a maze file, loaded into the shown level with F4 and F3.
  void loadMaze(const MazeGrid& m) {
    put("play.maz", std::vector<std::uint8_t>(m.cells.begin(), m.cells.end()));
    nameFile("play.maz");
    press(tap(scan::F(3)));
  }
  std::uint8_t gamePixel(int x, int y) const { return machine.display.frame[y * 320 + x]; }
  // P, late: the pause hook ends a run the test expected to be over.
  void safetyStop() { backend.scheduleBytes(machine.now() + 60000000, {0x19, 0x99}); }
};

TEST_F(EditorPlay, EatenFoodIsBackAfterThePlayAndASaveWritesTheUnplayedMaze) {
  const MazeGrid m = maze({"#####", "#N..#", "#####"});
  // Nibblot's pictures see-through, so the frame shows the maze wherever it went.
  for (int i = 0; i < 16; ++i) tileImages[static_cast<std::size_t>(i)].fill(0);
  loadMaze(m);
  press(typeChar('t'));
  press(tap(scan::F(2)));  // saves under the maze file's name
  // Right, held from a moment into the run: Nibblot eats both Foods and clears the level.
  backend.scheduleBytes(100000, {0x4D});
  safetyStop();
  const EditorState s = run();

  EXPECT_EQ(gamePixel(25, 15), EditorTileBase + TileImageFloor) << "the first Food was eaten";
  EXPECT_EQ(theLevelSet()[0].maze, m);
  const std::vector<std::uint8_t> saved = contents("play.maz");
  ASSERT_EQ(saved.size(), LevelFileSize);
  EXPECT_TRUE(std::equal(m.cells.begin(), m.cells.end(), saved.begin() + LevelFileHeaderSize));
  EXPECT_TRUE(cellIsSolid(2, 1, EditorTileBase + 22)) << "the editor shows the Food again";
  EXPECT_EQ(s.cursorX, 1);
  // The level's tune fades out before it is stopped, as at the end of a level in the game.
  const AudioMixer::CommandCounts counts = backend.audio()->commandCounts();
  EXPECT_EQ(counts.musicFades, 1);
  EXPECT_EQ(counts.musicStops, 1);
  EXPECT_EQ(putPixelProc, plotPlanar);
  EXPECT_EQ(currentBackground, nullptr);
  EXPECT_FALSE(keyboardInstalled());
}

TEST_F(EditorPlay, EscHeldOrF12EndsThePlayAndTheEditorComesBackAsItWas) {
  const struct {
    const char* what;
    std::uint8_t key;
  } rows[] = {{"Esc", 0x01}, {"F12", 0x58}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Nibblot boxed in beside food it cannot reach: only the key ends the run.
    loadMaze(maze({"#####", "#N#.#", "#####"}));
    press(withAlt(scan::Digit(0)));
    press(tapGrey(scan::Down));
    press(typeChar('3'));
    press(withAlt(scan::T));
    backend.scheduleBytes(machine.now() + 300000, {row.key});
    safetyStop();
    const EditorState s = run();
    EXPECT_EQ(s.cursorY, 2);
    EXPECT_EQ(s.currentTile, 3);
    EXPECT_EQ(s.currentLevel, 0);
    EXPECT_EQ(theLevelSet()[0].maze.at(3, 1), TileFood);
    EXPECT_TRUE(textAt(30, 340, "Cracker        ", 10, 23));
    EXPECT_EQ(machine.display.mode, VideoMode::Planar);
    EXPECT_GT(machine.now(), 300000u);
  }
}

TEST_F(EditorPlay, TheListHoldsNibblotFirstAndAtMostEightMousntersInKindOrder) {
  LevelRecord record;
  record.maze = maze({"#######", "#N   M#", "#######"});
  setBiosVideoMode(BiosModeGraphics);
  putPixelProc = putPixel13;
  const struct {
    std::array<std::uint8_t, 4> counts;
    int normal, chase, hunt;
  } rows[] = {
      {{5, 5, 5, 9}, 5, 3, 0}, {{0, 0, 9, 0}, 0, 0, 8},         {{1, 2, 3, 0}, 1, 2, 3},
      {{0, 0, 0, 0}, 0, 0, 0}, {{255, 255, 255, 255}, 8, 0, 0},
  };
  for (const auto& row : rows) {
    record.counts = row.counts;
    const std::unique_ptr<Level> level = buildTestLevel(record);
    ASSERT_EQ(level->count, 1 + row.normal + row.chase + row.hunt);
    EXPECT_EQ(level->item(0), level->nibblot);
    EXPECT_EQ(typeid(*level->item(0)), typeid(Nibblot));
    for (int i = 1; i < level->count; ++i) {
      const std::type_info& want = i <= row.normal               ? typeid(Mousnter)
                                   : i <= row.normal + row.chase ? typeid(ChaseMousnter)
                                                                 : typeid(HuntMousnter);
      EXPECT_EQ(typeid(*level->item(i)), want) << "entry " << i;
    }
    EXPECT_EQ(level->maze, &record.maze) << "it plays on the record's own maze";
  }
  // Mousnters beyond the list are never made: they would draw random numbers.
  const auto seedAfter = [&record](std::array<std::uint8_t, 4> counts) {
    resetRandom();
    record.counts = counts;
    buildTestLevel(record);
    return randomGenerator().SeedValue();
  };
  EXPECT_EQ(seedAfter({5, 5, 5, 0}), seedAfter({5, 3, 0, 0}));
  EXPECT_NE(seedAfter({5, 3, 0, 0}), seedAfter({5, 2, 0, 0}));
}

TEST_F(EditorPlay, ALevelWithoutFoodOrHomesPlaysAndReturnsAtOnce) {
  safetyStop();
  press(typeChar('T'));  // the empty level of the start
  loadMaze(maze({"#####", "#N M#", "#####"}));
  press(typeChar('T'));
  press(typeChar('9'));
  const EditorState s = run();
  EXPECT_EQ(s.currentTile, 9);
  EXPECT_EQ(gamePixel(15, 15), EditorTileBase + 12) << "Nibblot drawn at its home, facing right";
  EXPECT_EQ(gamePixel(35, 15), EditorTileBase + TileImageFloor) << "no Mousnter is listed";
}

TEST_F(EditorPlay, ThePreviewShowsTheGamesPicturesOverTheBackgroundUntilAKey) {
  auto background = std::make_shared<std::vector<std::uint8_t>>(BackgroundBytes, 77);
  backgroundPictures[0] = background;
  tileImages[TileImageFloor].fill(0);  // the floor lets the background through
  loadMaze(maze({"#hNMo"}));
  press(typeChar('v'));
  press(typeChar('6'));  // used up by the preview
  const EditorState s = run();
  EXPECT_EQ(gamePixel(5, 5), EditorTileBase + 20);
  for (int c : {1, 2, 3}) EXPECT_EQ(gamePixel(10 * c + 5, 5), 77) << "cell " << c;
  EXPECT_EQ(gamePixel(45, 5), EditorTileBase + 21);
  EXPECT_EQ(gamePixel(5, 15), EditorTileBase + 20) << "the rows the text left out are Wall";
  EXPECT_EQ(s.currentTile, 0);
  EXPECT_EQ(currentBackground, nullptr);
  EXPECT_EQ(putPixelProc, plotPlanar);
  // Back in the schematic view: the Black Hole's cross, not the game's floor.
  EXPECT_EQ(px(cellLeft(1), cellTop(0)), 15);
  EXPECT_EQ(machine.display.dac, worldPalette) << "the world palette over the mode's colours";
}

}  // namespace
}  // namespace nib
