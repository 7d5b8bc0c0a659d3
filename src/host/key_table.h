// Key events by USB HID usage (the key's position) as the set-1 scan-code bytes a PC keyboard
// sends, so the host keyboard layout never matters.
#pragma once

#include <cstdint>
#include <vector>

namespace nib {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Appends the bytes for one key event. The modifiers pick the Print Screen and Pause sequences
// when the key goes down. Usages without a PC code append nothing.
void appendScanBytes(std::uint16_t hidUsage, bool down, bool repeat, KeyModifiers mods,
                     std::vector<std::uint8_t>& out);

// Forgets a Print Screen key held down, as a fresh keyboard.
void resetKeyTableState();

}  // namespace nib
