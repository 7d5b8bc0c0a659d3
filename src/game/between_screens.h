// SPDX-License-Identifier: GPL-2.0-or-later
// The screens between levels (the level number, the change to the second world) and the pause.
#pragma once

namespace nib {

// The start picture with "Level number n" and the roar; waits for a key.
void LevelNumberScreen(int n);
// "Loading World 2.", the second world loaded, then a key to go on.
void WorldChangeScreen();
// Pulses the maze's colours until a key is pressed; the run loop calls it through PauseHook.
void PauseGame();

}  // namespace nib
