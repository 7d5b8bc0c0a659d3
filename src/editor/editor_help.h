// SPDX-License-Identifier: GPL-2.0-or-later
// The help screen: every key of the editor and what it does, over the whole screen until a key.
#pragma once

#include <cstdint>

namespace nib {

// Where line i of the help stands: its keys at (HelpKeysLeft, HelpFirstLineTop + i *
// HelpLineHeight), what they do at HelpWhatLeft, all inside the panel up to HelpRight.
constexpr std::uint16_t HelpKeysLeft = 34;
constexpr std::uint16_t HelpWhatLeft = HelpKeysLeft + 8 * 24;  // past the longest list of keys
constexpr std::uint16_t HelpFirstLineTop = 48;
constexpr std::uint16_t HelpLineHeight = 16;
constexpr std::uint16_t HelpRight = 612;
constexpr std::uint16_t HelpBottom = 392;

// Draws the help over the editor screen, waits for a key and puts the screen back exactly as it
// was, so that the key is not taken as a command and nothing of the editing changes.
void showHelp();

// The help screen alone, drawn over whatever the planar frame holds.
void drawHelpScreen();

}  // namespace nib
