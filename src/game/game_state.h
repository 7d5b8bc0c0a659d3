// SPDX-License-Identifier: GPL-2.0-or-later
// What the game program keeps between its screens: the black and start palettes, the start
// picture, and where the level sequence stands.
#pragma once

#include <cstdint>

#include "screen/palette.h"
#include "screen/picture.h"

namespace nib {

extern Palette blackPalette;     // every entry (0, 0, 0)
extern PictureRef startPicture;  // SCREEN.CEL, behind every level number
extern Palette startPalette;     // SCREEN.CEL's own colours
extern std::uint8_t levelIndex;  // the level being played, 0..9; 10 after the last
extern std::int16_t lastResult;  // what the last attempt's Run gave

// Back to the state before start-up. For tests.
void resetGameState();

}  // namespace nib
