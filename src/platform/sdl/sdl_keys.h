// SPDX-License-Identifier: GPL-2.0-or-later
// SDL2 key events as the set-1 scan-code bytes a PC keyboard sends, by key position, so the host
// keyboard layout never matters.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

namespace nib {

// Appends the bytes for one key event. `sdlModState` is the SDL modifier state of the event; it
// picks the Print Screen and Pause sequences when the key goes down. Keys without a PC code
// append nothing.
void appendScanBytes(SDL_Scancode code, bool down, bool repeat, std::uint16_t sdlModState,
                     std::vector<std::uint8_t>& out);

// Forgets a Print Screen key held down, as a fresh keyboard. For tests.
void resetSdlKeyState();

// The lock states to start the BIOS with. SDL does not learn the host's Scroll Lock state at
// start, so that one is always reported off.
void lockStateFromSdl(std::uint16_t sdlModState, bool& num, bool& caps, bool& scroll);

}  // namespace nib
