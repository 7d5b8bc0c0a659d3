// SPDX-License-Identifier: GPL-2.0-or-later
// The window system on POSIX: Xlib made ready for threads, its harmless errors dropped, and the
// messages of libraries that SDL loads (Wayland's, ALSA's) kept from a player who has no use
// for them.
#include "host/sdl/window_system.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>

#include "host/sdl/x11_errors.h"

namespace nib {

namespace {

void ignoreWaylandMessage(const char*, va_list) {}

// SDL tries Wayland before the other drivers, and where no Wayland socket can be found (no
// WAYLAND_DISPLAY path and no XDG_RUNTIME_DIR, as over ssh or on a machine without a desktop)
// libwayland prints its own complaint before SDL goes on to the next driver or to the error the
// program reports. Only then is its logging turned off; where Wayland may work it is left alone.
// The library is looked up at run time, as SDL does, so that the programs do not need it.
void quietUnreachableWayland() {
  const auto absolute = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/';
  };
  if (absolute("XDG_RUNTIME_DIR") || absolute("WAYLAND_DISPLAY")) return;
  static void* const wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (wayland == nullptr) return;
  using SetHandler = void (*)(void (*)(const char*, va_list));
  // Kept loaded: the handler must outlive every use SDL makes of the library.
  if (auto* set = reinterpret_cast<SetHandler>(dlsym(wayland, "wl_log_set_handler_client")))
    set(&ignoreWaylandMessage);
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card alsa-lib prints a screenful of its own configuration
// errors while SDL probes it; the game goes on silent either way, so they only alarm a player.
// alsa-lib is looked up at run time, as SDL does, so that the programs do not need it.
void quietAlsaLibrary() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto* set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&ignoreAlsaMessage);
    // Kept loaded: the handler must outlive every use SDL makes of the library.
    return true;
  }();
  (void)done;
}

}  // namespace

void prepareWindowSystem() {
  // The render thread and the window thread both talk to the X server: Xlib must be made
  // thread-safe before anything opens a display.
  XInitThreads();
  ignoreHarmlessXErrors();
  // Without a graphics card, Mesa's software OpenGL would spread each frame over a pool of
  // threads on every core, which costs more than it saves for so small a picture and delays the
  // program thread's 1 ms ticks. Drawing on the render thread alone is plenty (a user's own
  // setting wins).
  setenv("LP_NUM_THREADS", "0", 0);
  quietUnreachableWayland();
}

void quietAudioLibrary() {
  quietAlsaLibrary();
}

}  // namespace nib
