// Presents frames with OpenGL on a thread of its own, so that waiting for the monitor's vertical
// blank never holds up the window thread, which then only handles events.
#pragma once

#include <SDL.h>

#include <string>
#include <thread>

#include "host/sdl/window_observer.h"
#include "host/sdl/window_shared.h"

namespace nib {

class GlRenderThread {
 public:
  // A software OpenGL is refused unless `acceptSoftware`. With `cpuCostMicros` above 0, the
  // thread hands over to the CPU when its presents cost more than that on average.
  GlRenderThread(SDL_Window* window, WindowShared& shared, WindowObserver& observer,
                 bool acceptSoftware, double cpuCostMicros)
      : window_(window),
        shared_(shared),
        observer_(observer),
        acceptSoftware_(acceptSoftware),
        cpuCostMicros_(cpuCostMicros) {}
  ~GlRenderThread() { stop(); }
  GlRenderThread(const GlRenderThread&) = delete;
  GlRenderThread& operator=(const GlRenderThread&) = delete;

  // Starts the thread and its OpenGL context; false, with no thread left, when OpenGL cannot
  // be had.
  bool start();
  // Draws nothing more and ends the thread.
  void stop();
  // The thread ended by itself, having measured its presents dearer than the CPU's: the window
  // thread wakes and takes over.
  bool handedOver() {
    std::lock_guard lock(shared_.mutex);
    return handedOver_;
  }
  // What GL_RENDERER named, once started.
  const std::string& renderer() const { return renderer_; }

 private:
  void run(bool& ok, bool& ready);

  SDL_Window* window_;
  WindowShared& shared_;
  WindowObserver& observer_;
  std::thread thread_;
  bool acceptSoftware_;
  double cpuCostMicros_;
  std::string renderer_;
  bool stopping_ = false;    // guarded by shared_.mutex
  bool handedOver_ = false;  // guarded by shared_.mutex
};

}  // namespace nib
