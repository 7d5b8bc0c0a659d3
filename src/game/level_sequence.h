// SPDX-License-Identifier: GPL-2.0-or-later
// The ten levels in order: each one played until Nibblot clears it, Esc ending the game.
#pragma once

namespace nib {

constexpr int SecondWorldFrom = 4;  // levels 5 to 10 (indexes 4 to 9) play in the second world

// From levelIndex to the tenth level or to Esc; leaves levelIndex and lastResult as they end.
void PlayLevels();

}  // namespace nib
