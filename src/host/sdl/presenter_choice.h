// The window and the way frames reach it, chosen as it opens: OpenGL on a render thread when a
// graphics card can beat the CPU, else the CPU into the window's surface, else an SDL renderer.
// NIBBLOT_PRESENTER=cpu, gl or renderer forces one, for tests and measurements.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/sdl/gl_render_thread.h"
#include "host/sdl/presenter.h"
#include "host/sdl/window_observer.h"
#include "host/sdl/window_shared.h"

namespace nib {

struct PresentingWindow {
  SDL_Window* window = nullptr;
  std::unique_ptr<GlRenderThread> renderThread;  // the gl way, drawing on a thread of its own
  std::unique_ptr<Presenter> here;               // the cpu or renderer way, on the window thread

  PresentingWindow() = default;
  ~PresentingWindow();  // the presenters go before the window they draw into
  PresentingWindow(const PresentingWindow&) = delete;
  PresentingWindow& operator=(const PresentingWindow&) = delete;
};

// Opens the window titled `title` with a way to present into it. False, with SDL's error set,
// when none can be had or NIBBLOT_PRESENTER names none.
bool openPresentingWindow(const std::string& title, WindowShared& shared, WindowObserver& observer,
                          PresentingWindow& out);

// The CPU takes over on the window thread, after the render thread handed over or ended. False
// when the window has no surface to draw into.
bool presentOnTheCpu(PresentingWindow& out, WindowShared& shared, WindowObserver& observer);

// Gives the presenters the window's drawable size and asks them to draw it again.
void noteWindowSize(SDL_Window* window, WindowShared& shared, WindowObserver& observer);

}  // namespace nib
