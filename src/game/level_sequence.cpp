// SPDX-License-Identifier: GPL-2.0-or-later
// The level sequence: world change, level number, the level built, attempts until cleared or quit.
#include "game/level_sequence.h"

#include <optional>

#include "game/between_screens.h"
#include "game/game_state.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/video.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "world/game_level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

namespace {
constexpr std::uint8_t FadeDelay = 14;

// One go at the level: the maze drawn and faded in, played, faded out.
void PlayAttempt(GameLevel& level) {
  installKeyboard();
  level.DrawMaze();
  fadePaletteSmooth(worldPalette, 0, 255, FadeDelay);
  lastResult = level.Run();
  if (lastResult == RunQuit || lastResult == RunCleared) FadeOutMusic();
  fadePaletteSmooth(blackPalette, 0, 255, FadeDelay);
  clearScreen13(0);
  removeKeyboard();
}
}  // namespace

void PlayLevels() {
  std::optional<GameLevel> level;  // one level at a time, built anew in the same place
  do {
    if (levelIndex == SecondWorldFrom) WorldChangeScreen();
    LevelNumberScreen(levelIndex + 1);
    level.emplace(levelIndex);
    // Drawn in this order: background, sound, music.
    currentBackground = backgroundPictures[random(2)];
    playRandomWorldSound(SoundLevelStart, 2);
    startRandomLevelMusic();
    // Caught: the same level again, its eaten Food still gone and the music going on.
    do PlayAttempt(*level);
    while (lastResult != RunCleared && lastResult != RunQuit);
    ++levelIndex;
    level.reset();
  } while (lastResult != RunQuit && levelIndex != LevelCount);
}

}  // namespace nib
