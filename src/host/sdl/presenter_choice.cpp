// SPDX-License-Identifier: GPL-2.0-or-later
// Which way presents: what the machine has, what a frame costs each way, what the user forced.
#include "host/sdl/presenter_choice.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/sdl/cpu_presenter.h"
#include "host/sdl/renderer_presenter.h"
#include "host/sharp_scale.h"

namespace nib {

namespace {

// A 4:3 window that is a whole multiple of 320 x 240 and fits the desktop comfortably.
void initialWindowSize(int& w, int& h) {
  SDL_Rect usable{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  int k = std::min(usable.w * 85 / 100 / 320, usable.h * 85 / 100 / 240);
  k = std::clamp(k, 2, 4);
  w = 320 * k;
  h = 240 * k;
}

enum class Way { Automatic, Cpu, Gl, Renderer, Unknown };

Way forcedWay() {
  const char* v = std::getenv("NIBBLOT_PRESENTER");
  if (!v || !*v) return Way::Automatic;
  const std::string name = v;
  if (name == "cpu") return Way::Cpu;
  if (name == "gl") return Way::Gl;
  if (name == "renderer") return Way::Renderer;
  return Way::Unknown;
}

// Without a kernel graphics device, OpenGL can only be Mesa's software rasteriser: not worth
// loading (its LLVM alone is some 70 MiB) to find that out.
bool mayHaveGpu() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (e.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// What a whole frame costs the CPU presenter at this size, for the OpenGL path to beat.
double cpuCostMicros(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  ShownFrame frame;
  frame.mode = VideoMode::Graphics;
  frame.memory.assign(FrameSize, 0);
  for (std::size_t i = 0; i < frame.memory.size(); ++i)
    frame.memory[i] = static_cast<std::uint8_t>(i * 7 / 3);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  SharpScaler scaler;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double c0 = threadCpuMicros();
    scaler.draw(frame, 0, out.data(), w, w, h, true);
    best = std::min(best, threadCpuMicros() - c0);
  }
  return best;
}

}  // namespace

PresentingWindow::~PresentingWindow() {
  renderThread.reset();
  here.reset();
  if (window) SDL_DestroyWindow(window);
}

void noteWindowSize(SDL_Window* window, WindowShared& shared, WindowObserver& observer) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  observer.onWindowSize(w, h);
  {
    std::lock_guard lock(shared.mutex);
    shared.outputW = w;
    shared.outputH = h;
    ++shared.windowSequence;
  }
  shared.picture.notify_all();
}

bool presentOnTheCpu(PresentingWindow& out, WindowShared& shared, WindowObserver& observer) {
  out.here = makeCpuPresenter(out.window);
  if (!out.here) return false;
  observer.onPresenter("cpu", "");
  shared.wakeByEvent = true;
  return true;
}

bool openPresentingWindow(const std::string& title, WindowShared& shared, WindowObserver& observer,
                          PresentingWindow& out) {
  const Way forced = forcedWay();
  if (forced == Way::Unknown) {
    SDL_SetError("NIBBLOT_PRESENTER names no way to present (cpu, gl or renderer)");
    return false;
  }
  // The window surface is then the X server's shared memory, not a renderer's texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int w, h;
  initialWindowSize(w, h);
  const auto create = [&](Uint32 extraFlags) {
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
  };
  const bool tryGl = forced == Way::Gl || (forced == Way::Automatic && mayHaveGpu());
  if (tryGl) out.window = create(SDL_WINDOW_OPENGL);
  if (out.window) {
    noteWindowSize(out.window, shared, observer);
    out.renderThread = std::make_unique<GlRenderThread>(
        out.window, shared, observer, forced == Way::Gl,
        forced == Way::Automatic ? cpuCostMicros(shared.outputW, shared.outputH) : 0.0);
    if (out.renderThread->start()) {
      observer.onPresenter("gl", out.renderThread->renderer());
      return true;
    }
    out.renderThread.reset();
    if (forced == Way::Gl) return false;
  } else {
    if (forced == Way::Gl) return false;
    // SDL's OpenGL renderer makes a window not made for OpenGL anew, which a player sees close
    // and open again: the renderer way asks for one made for it where there is OpenGL.
    if (forced == Way::Renderer) out.window = create(SDL_WINDOW_OPENGL);
    if (!out.window) out.window = create(0);
    if (!out.window) return false;
    noteWindowSize(out.window, shared, observer);
  }
  if (forced != Way::Renderer && presentOnTheCpu(out, shared, observer)) return true;
  if (forced == Way::Cpu) return false;
  out.here = makeRendererPresenter(out.window);
  if (!out.here) return false;
  observer.onPresenter("renderer", "");
  shared.wakeByEvent = true;
  return true;
}

}  // namespace nib
