// Full screen for the window. Full screen is the window manager's to give; an X server without
// one ignores the request while SDL goes on as if granted: a cropped, over-scaled picture and no
// way back. There the window is laid over the whole screen by hand, and put back where it was.
#pragma once

#include <SDL.h>

namespace nib {

class FullScreenToggle {
 public:
  // Switches `window` into full screen or back. True when the window was moved and sized here,
  // so that it must be drawn again at its new size; with a window manager, SDL's events say so.
  bool toggle(SDL_Window* window);

 private:
  bool coveringScreen_ = false;  // full screen by hand, without a window manager
  SDL_Rect windowed_{};          // where the window was before
};

}  // namespace nib
