// SPDX-License-Identifier: GPL-2.0-or-later
// The help screen: every key of the editor and what it does, over the whole screen until a key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nib {

// Where line i of the help stands: its keys at (HelpKeysLeft, HelpFirstLineTop + i *
// HelpLineHeight), what they do at HelpWhatLeft, all inside the panel up to HelpRight.
constexpr std::uint16_t HelpKeysLeft = 34;
constexpr std::uint16_t HelpWhatLeft = HelpKeysLeft + 8 * 24;  // past the longest list of keys
constexpr std::uint16_t HelpFirstLineTop = 48;
constexpr std::uint16_t HelpLineHeight = 16;
constexpr std::uint16_t HelpRight = 612;
constexpr std::uint16_t HelpBottom = 392;

// A line of the help screen: the keys of a command, or of a few that belong together, and what
// they do.
struct HelpLine {
  std::string keys;  // named from the tables, joined with ", ", runs shortened ("0 to 9")
  std::string_view what;
};

// Draws the help over the editor screen, waits for a key and puts the screen back exactly as it
// was, so that the key is not taken as a command and nothing of the editing changes.
void showHelp(std::span<const HelpLine> lines);

// The help screen alone, drawn over whatever the planar frame holds.
void drawHelpScreen(std::span<const HelpLine> lines);

}  // namespace nib
