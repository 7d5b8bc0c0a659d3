// Presents frames with OpenGL on a thread of its own, so that waiting for the monitor's vertical
// blank never holds up the window thread, which then only handles events.
#pragma once

#include <SDL.h>

#include <thread>

#include "platform/sdl/window_shared.h"
#include "platform/sdl/window_stats.h"

namespace nib {

class GlRenderThread {
 public:
  GlRenderThread(SDL_Window* window, WindowShared& shared, WindowStats* stats)
      : window_(window), shared_(shared), stats_(stats) {}
  ~GlRenderThread() { stop(); }
  GlRenderThread(const GlRenderThread&) = delete;
  GlRenderThread& operator=(const GlRenderThread&) = delete;

  // Starts the thread and its OpenGL context; false, with no thread left, when OpenGL cannot
  // be had.
  bool start();
  // Draws nothing more and ends the thread.
  void stop();

 private:
  void run(bool& ok, bool& ready);

  SDL_Window* window_;
  WindowShared& shared_;
  WindowStats* stats_;
  std::thread thread_;
  bool stopping_ = false;  // guarded by shared_.mutex
};

}  // namespace nib
