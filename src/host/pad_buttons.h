// SPDX-License-Identifier: GPL-2.0-or-later
// The gamepad's buttons and the keyboard keys they type, one table for every device backend:
// each backend turns its own button numbers into a PadButton and sends the key of its row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nib {

enum class PadButton { DpadUp, DpadDown, DpadLeft, DpadRight, A, Start, Back };

struct PadButtonKey {
  PadButton button;
  std::uint16_t hidUsage;  // the key it types, as key_table names keys
  std::string_view name;   // as the player's guide names the button
};

// The D-pad is the arrows, as the left stick is; the other rows are the game's stop, pause and
// give up, which also take either program past a screen that waits for a key.
inline constexpr std::array<PadButtonKey, 7> PadButtonKeys = {{
    {PadButton::DpadUp, 0x52, "D-pad up"},
    {PadButton::DpadDown, 0x51, "D-pad down"},
    {PadButton::DpadLeft, 0x50, "D-pad left"},
    {PadButton::DpadRight, 0x4F, "D-pad right"},
    {PadButton::A, 0x2C, "A"},          // Space
    {PadButton::Start, 0x13, "Start"},  // P
    {PadButton::Back, 0x29, "Back"},    // Esc
}};

constexpr std::uint16_t padButtonKey(PadButton button) {
  for (const PadButtonKey& row : PadButtonKeys) {
    if (row.button == button) return row.hidUsage;
  }
  return 0;
}

}  // namespace nib
