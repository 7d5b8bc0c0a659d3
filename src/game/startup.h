// SPDX-License-Identifier: GPL-2.0-or-later
// The game program's main routine.
#pragma once

namespace nib {

// Runs the game on the active machine; returns the exit code.
int GameMain();

}  // namespace nib
