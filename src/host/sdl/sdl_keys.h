// What SDL2 tells about the keyboard, in the terms of the key table and the BIOS. SDL's scancodes
// are USB HID usages, so they go to the key table as they are.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

#include "host/key_table.h"

namespace nib {

// The modifiers of an SDL key event, as the key table takes them.
KeyModifiers keyModifiersFromSdl(std::uint16_t sdlModState);

// The lock states to start the BIOS with. SDL does not learn the host's Scroll Lock state at
// start, so that one is always reported off.
void lockStateFromSdl(std::uint16_t sdlModState, bool& num, bool& caps, bool& scroll);

}  // namespace nib
