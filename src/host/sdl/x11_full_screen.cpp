// Whether a window manager runs, and the full screen made by hand when none does.
#include "host/sdl/x11_full_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace nib {

namespace {

// True unless the window is on an X server without a window manager.
bool windowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct to know its layout, and the query fails unless it is
  // filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  ::Display* display = info.info.x11.display;
  // With True the atom is looked up but not created: None means no client has registered the name
  // on this server, so the root window cannot carry the property.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &left, &data) == Success &&
      type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace

bool FullScreenToggle::toggle(SDL_Window* window) {
  if (windowManagerRunning(window)) {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return false;
  }
  if (coveringScreen_) {
    SDL_SetWindowSize(window, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    coveringScreen_ = false;
  } else {
    SDL_Rect screen;
    // A negative display index, SDL's error, becomes display 0. When the bounds cannot be read,
    // nothing has been saved or moved yet, so the next toggle starts again from the windowed
    // state.
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) != 0)
      return false;
    // Saved before the move below, since the way back needs the old place and size.
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    SDL_RaiseWindow(window);
    coveringScreen_ = true;
  }
  return true;
}

}  // namespace nib
