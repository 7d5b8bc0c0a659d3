// SPDX-License-Identifier: GPL-2.0-or-later
// The level-number and world-change screens and the pause.
#include "game/between_screens.h"

#include <string>

#include "game/game_state.h"
#include "screen/font.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/world_resources.h"

namespace nib {

namespace {
constexpr std::uint8_t PauseLast = 240;  // 241..255 keep their colours while paused

// Reads one key with the BIOS and drops it.
void waitForKey() {
  biosReadKey();
}
}  // namespace

void LevelNumberScreen(int n) {
  waitRetraceStart();
  clearScreen13(0);
  setPalette(startPalette);
  drawPicture(0, 0, startPicture);
  // patternColors are all 0, so the text takes colour 0 of the start palette.
  drawTextPattern(100, 50, "Level number " + std::to_string(n));
  playWorldSound(SoundRoar);
  waitForKey();
  clearScreen13(0);
  setPalette(blackPalette);
}

void WorldChangeScreen() {
  setPalette(blackPalette);
  clearScreen13(0);
  textInk = 10;
  drawText(100, 50, "Loading World 2.");
  fadePalette(worldPalette, 0, 255, 0);  // still the first world's colours: the text shows
  freeMusic();
  freeSounds();
  freeBackgrounds();
  loadWorld(2);
  worldOne = false;
  drawText(100, 80, "Press any key. . . ");
  waitForKey();
  fadePalette(blackPalette, 0, 255, 0);
}

void PauseGame() {
  removeKeyboard();
  for (bool toBlack = true;; toBlack = !toBlack) {
    fadePalette(toBlack ? blackPalette : worldPalette, 0, PauseLast, 0);
    if (biosKeyWaiting()) break;
  }
  waitForKey();
  installKeyboard();  // which clears KeyState
  setPalette(worldPalette);
}

}  // namespace nib
