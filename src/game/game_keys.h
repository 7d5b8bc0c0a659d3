// SPDX-License-Identifier: GPL-2.0-or-later
// The keys of play as the player knows them. The world acts on their scan codes (Nibblot on the
// steering keys, the run loop on the rest); this table names them, and the tests hold both the
// world's code and the player's guide to it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "world/actor.h"
#include "world/level.h"

namespace nib {

struct PlayKey {
  std::uint8_t scanCode;
  std::string_view name;  // as the guide names the key
  std::string_view what;
};

inline constexpr std::array<PlayKey, 13> PlayKeys = {{
    {DirUp, "Up", "steer up"},
    {DirDown, "Down", "steer down"},
    {DirLeft, "Left", "steer left"},
    {DirRight, "Right", "steer right"},
    {DirKeyW, "W", "steer up"},
    {DirKeyA, "A", "steer left"},
    {DirKeyD, "D", "steer right"},
    {DirKeyX, "X", "steer down"},
    {DirNone, "Space", "stop"},
    {KeyP, "P", "pause"},
    {KeyEsc, "Esc", "give up"},
    {KeyF11, "F11", "try for a bonus"},
    {KeyF12, "F12", "clear the level"},
}};

}  // namespace nib
