// SPDX-License-Identifier: GPL-2.0-or-later
// Physical keys, named by their USB HID usage, as the set-1 scan-code bytes a PC keyboard sends.
// Every device backend turns its key events into bytes here, so the host's keyboard layout never
// matters and all backends send the same bytes for the same key.
#pragma once

#include <cstdint>
#include <vector>

namespace nib {

// The modifiers held at a key event; they pick the Print Screen and Pause sequences.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Appends the bytes for one event of the key at `hidUsage`, a USB HID usage of the keyboard page
// (0x07): 0x04 is A, 0x29 Escape, 0x4F Right arrow, ... Keys without a PC code append nothing.
// Pause sends its whole sequence on the press alone; Print Screen's release matches its press
// even when the modifiers changed meanwhile. Call from one thread only.
void appendScanBytes(std::uint16_t hidUsage, bool down, bool repeat, KeyModifiers mods,
                     std::vector<std::uint8_t>& out);

// The key that types the character `c` (as the BIOS reads it, on the US layout), and whether
// Shift is held for it; usage 0 for a character no key types alone.
struct CharacterKey {
  std::uint16_t usage = 0;
  bool shift = false;
};
CharacterKey keyOfCharacter(char c);

// Forgets a held Print Screen etc., as a fresh keyboard.
void resetKeyTableState();

}  // namespace nib
