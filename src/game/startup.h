// SPDX-License-Identifier: GPL-2.0-or-later
// The game program's main routine.
#pragma once

namespace nib {

// Runs the game on the active machine; returns the exit code.
int GameMain();
// The game from level `first` (0..9) on, as if the ones before had been cleared: what the
// golden runs of each level play.
int GameMainFrom(int first);

}  // namespace nib
