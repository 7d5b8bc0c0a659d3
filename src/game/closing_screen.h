// SPDX-License-Identifier: GPL-2.0-or-later
// The end of the game: music off, back to the text screen, the closing band.
#pragma once

namespace nib {

// After the tenth level, after Esc, or when the window was closed.
void EndOfGame();

}  // namespace nib
