// SDL2's modifier and lock state for the key table and the BIOS.
#include "host/sdl/sdl_keys.h"

#include <SDL_scancode.h>

namespace nib {

// The key table is keyed by HID usage; SDL's scancodes are those numbers by definition.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_ESCAPE == 0x29 && SDL_SCANCODE_RIGHT == 0x4F &&
              SDL_SCANCODE_SYSREQ == 0x9A && SDL_SCANCODE_RGUI == 0xE7);

KeyModifiers keyModifiersFromSdl(std::uint16_t sdlModState) {
  return {(sdlModState & KMOD_SHIFT) != 0, (sdlModState & KMOD_CTRL) != 0,
          (sdlModState & KMOD_ALT) != 0};
}

void lockStateFromSdl(std::uint16_t sdlModState, bool& num, bool& caps, bool& scroll) {
  num = (sdlModState & KMOD_NUM) != 0;
  caps = (sdlModState & KMOD_CAPS) != 0;
  scroll = false;
}

}  // namespace nib
