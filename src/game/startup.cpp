// SPDX-License-Identifier: GPL-2.0-or-later
// The game's main routine: the start-up text screen, then the levels, then the closing screen.
#include "game/startup.h"

#include <array>
#include <string>

#include "game/between_screens.h"
#include "game/closing_screen.h"
#include "game/game_state.h"
#include "game/level_sequence.h"
#include "game/write_line.h"
#include "level/level_file.h"
#include "level/maze.h"
#include "machine/dos_file.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "machine/runtime_error.h"
#include "screen/font.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/data_folder.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

namespace {

constexpr std::size_t LowMemoryWarning = 5 * 65536 + 35180;  // 362,860: every picture fits
constexpr std::size_t AbortBelowBlock = 670;

// The level file must be there and be one: ten empty levels would be no game at all. Throws the
// failed open's error, or 1 when the file is something else.
void checkLevelFile(const std::string& name) {
  InputFile file(name);
  std::array<std::uint8_t, LevelFileHeaderSize> header{};
  if (file.size() < header.size()) throw RuntimeError(1, "read", name, "not a level file");
  file.read(header.data(), header.size());
  if (header != LevelFileHeader) throw RuntimeError(1, "read", name, "not a level file");
  file.close();
}

// Fills the level set from the level file, or says on the screen why the game cannot start and
// stops with that error; the screen stays until a key is pressed (the window may be all the
// user sees).
void readLevels(const std::string& name) {
  try {
    checkLevelFile(name);
  } catch (const RuntimeError& e) {
    WriteLine(0, 12, "Cannot play: " + e.file + ": " + e.reason, 0x04);
    WriteLine(0, 14, "Press any key . . .", 0x07);
    throw;
  }
  readLevelSet(name, theLevelSet());
}

enum class StartUpResult { Ready, Aborted };

StartUpResult StartUp() {
  waitRetraceStart();
  setBiosVideoMode(BiosModeText);
  setCursorShape(32, 32);
  setCursorPosition(0, 15);
  WriteLine(0, 0, " Nibblot 2 - Maze Madness system operation.", 0x1F);
  randomGenerator().Seed(machine().timeOfDay());
  fillPalette(blackPalette, 0, 0, 0);
  loadFont("NIBBLOT.FNT", currentFont);
  putPixelProc = putPixel13;
  PauseHook = PauseGame;

  WriteLine(0, 4, "Sound card: ", 0x07);
  SoundCardPresent = ProbeSoundCard(2);
  if (SoundCardPresent) {
    WriteLine(20, 4, "Base port address 220h.", 0x0F);
  } else {
    SoundCardPresent = ProbeSoundCard(4);
    WriteLine(20, 4, SoundCardPresent ? "Base port address 240h." : "Not found.",
              SoundCardPresent ? 0x0F : 0x07);
  }
  WriteLine(0, 5, "Memory aviable", 0x07);
  WriteLine(20, 5, std::to_string(freeMemory()) + " bytes", 0x0F);

  WriteLine(0, 6, "Loading graphics...", 0x07);
  loadPicture("SCREEN.CEL", startPicture);
  readPicturePalette("SCREEN.CEL", startPalette);
  if (freeMemory() < LowMemoryWarning) {
    WriteLine(0, 8, "Low memory warning!! There is not enough memory to load all the grapihcs!",
              0x84);
    WriteLine(0, 9, "Minimum memory recomeded " + std::to_string(LowMemoryWarning), 0x04);
  }
  patternColors.fill(0);

  if (largestFreeBlock() < AbortBelowBlock) {
    clearTextScreen(' ', 0x07);
    setCursorShape(6, 7);
    setCursorPosition(0, 2);
    WriteLine(0, 0, "Not enough memory. Aborting.", 0x07);
    try {
      delay(1500);
    } catch (const ProgramQuit&) {
    }
    return StartUpResult::Aborted;
  }

  loadWorld(1);
  worldOne = true;
  levelIndex = 0;
  WriteLine(0, 10, "If the computer gets stuck see NIBBLOT.DOC for bugs.", 0x87);
  readLevels("NIBBLOT.VEL");
  return StartUpResult::Ready;
}

}  // namespace

int GameMain() {
  return GameMainFrom(0);
}

int GameMainFrom(int first) {
  try {
    if (StartUp() == StartUpResult::Aborted) return 0;
    WriteLine(0, 12, "Press any key . . .", 0x07);
    biosReadKey();
    setBiosVideoMode(BiosModeGraphics);
    setPalette(blackPalette);
    levelIndex = static_cast<std::uint8_t>(first);
    // Past the world change, the second world is what the levels are played in.
    if (first > SecondWorldFrom) WorldChangeScreen();
    PlayLevels();
  } catch (const ProgramQuit&) {
    // The window was closed: the game ends as Esc would end it from here.
    if (keyboardInstalled()) removeKeyboard();
  } catch (RuntimeError& e) {
    hintAtDataFolder(e, "NIBBLOT.FNT",
                     "start the game with \"make play\" in the source folder, or with nibblot2 "
                     "where it is installed");
    throw;
  }
  EndOfGame();
  return 0;
}

}  // namespace nib
