// SPDX-License-Identifier: GPL-2.0-or-later
// The game program's state between its screens.
#include "game/game_state.h"

namespace nib {

Palette blackPalette{};
PictureRef startPicture;
Palette startPalette{};
std::uint8_t levelIndex = 0;
std::int16_t lastResult = 0;

void resetGameState() {
  blackPalette.fill(0);
  startPicture.reset();
  startPalette.fill(0);
  levelIndex = 0;
  lastResult = 0;
}

}  // namespace nib
