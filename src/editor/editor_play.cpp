// SPDX-License-Identifier: GPL-2.0-or-later
// Preview and test play: the game's mode, the world 1 resources loaded at start-up, and back.
#include "editor/editor_play.h"

#include "editor/editor_draw.h"
#include "editor/editor_screen.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/video.h"
#include "sound/music.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world/world_resources.h"

namespace nib {

namespace {

Palette blackPalette() {
  Palette black;
  fillPalette(black, 0, 0, 0);
  return black;
}

// What the test play must put back however it ends, a closed window included: the maze as it
// was before the play, the BIOS keyboard, the editor's writer.
class PlayGuard {
 public:
  explicit PlayGuard(MazeGrid& maze) : maze_(maze), saved_(maze) {}
  ~PlayGuard() {
    currentBackground.reset();
    removeKeyboard();
    maze_ = saved_;
    putPixelProc = plotPlanar;
  }
  PlayGuard(const PlayGuard&) = delete;
  PlayGuard& operator=(const PlayGuard&) = delete;

 private:
  MazeGrid& maze_;
  MazeGrid saved_;
};

}  // namespace

void previewLevel(const EditorState& state) {
  const Palette black = blackPalette();
  waitRetraceStart();
  setBiosVideoMode(BiosModeGraphics);
  setPalette(black);
  putPixelProc = putPixel13;
  currentBackground = backgroundPictures[0];
  const MazeGrid& maze = state.level().maze;
  for (int r = 0; r < MazeRows; ++r) {
    for (int c = 0; c < MazeColumns; ++c) {
      drawTile(static_cast<std::uint16_t>(10 * c), static_cast<std::uint16_t>(10 * r),
               tileImageFor(maze.at(c, r)));
    }
  }
  setPalette(worldPalette);
  biosReadKey();
  putPixelProc = plotPlanar;
  currentBackground.reset();
  waitRetraceStart();
  setEditorMode();
  redrawEditor(state);
}

std::unique_ptr<Level> buildTestLevel(LevelRecord& record) {
  auto level = std::make_unique<Level>(LevelCapacity, record.maze);
  level->ScanMaze();
  level->DrawMaze();
  level->AddActor(std::make_unique<Nibblot>(*level), true);
  // One place of the list always stays empty; Nibblot has taken the first.
  const int room = level->capacity - 2;
  int made = 0;
  const auto make = [&made, room](int count, auto create) {
    for (int i = 0; i < count && made < room; ++i, ++made) create();
  };
  Level& l = *level;
  make(record.counts[CountNormal], [&l] { l.AddActor(std::make_unique<Mousnter>(l), false); });
  make(record.counts[CountChase], [&l] { l.AddActor(std::make_unique<ChaseMousnter>(l), false); });
  make(record.counts[CountHunt], [&l] { l.AddActor(std::make_unique<HuntMousnter>(l), false); });
  return level;
}

void testPlay(const EditorState& state) {
  const Palette black = blackPalette();
  setBiosVideoMode(BiosModeGraphics);
  setPalette(black);
  StartMusic(musicTable[0]);
  putPixelProc = putPixel13;
  currentBackground = backgroundPictures[0];
  installKeyboard();
  {
    LevelRecord& record = state.level();
    PlayGuard guard(record.maze);
    std::unique_ptr<Level> level = buildTestLevel(record);
    setPalette(worldPalette);
    level->Run();  // cleared, given up or caught: one run is the whole test play
  }
  FadeOutMusic();
  fadePaletteSmooth(black, 0, 255, 1);
  StopMusic();
  setEditorMode();
  redrawEditor(state);
}

}  // namespace nib
