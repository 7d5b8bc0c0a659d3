// SPDX-License-Identifier: GPL-2.0-or-later
// Full screen on Windows, where the desktop always grants it: SDL's own full-screen window at
// the desktop's size.
#include "host/sdl/x11_full_screen.h"

namespace nib {

bool FullScreenToggle::toggle(SDL_Window* window) {
  const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  return false;  // SDL's events say that the window changed
}

}  // namespace nib
