// Hooks that see what the window does, for measurements; the programs pass none and the window
// runs the same either way. Each hook is called on the thread named beside it and must not block.
// Times are microseconds of CLOCK_MONOTONIC.
#pragma once

#include <cstdint>
#include <string>

namespace nib {

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;

  // Window thread, as the window opens and when the CPU takes over: the way frames reach the
  // window ("cpu", "gl" or "renderer") and, on the gl way, what OpenGL named itself.
  virtual void onPresenter(const std::string& way, const std::string& renderer) {
    (void)way;
    (void)renderer;
  }
  // Window thread, each time the drawable size is noted, the first as the window opens.
  virtual void onWindowSize(int w, int h) {
    (void)w;
    (void)h;
  }
  // Program thread, the window's shared lock held: frame `frame` (counted from 1) was published.
  virtual void onPublish(std::uint64_t frame, std::uint64_t at) {
    (void)frame;
    (void)at;
  }
  // Window thread, the shared lock held: the bytes of one key event were queued for the program.
  virtual void onKeyQueued(std::uint64_t at) { (void)at; }
  // Program thread, the shared lock held: every byte queued so far was taken.
  virtual void onKeysTaken(std::uint64_t at) { (void)at; }
  // The thread that presents (the render thread, or the window thread when it draws): frame
  // `frame` was shown, its present costing `cpuMicros` of that thread's CPU.
  virtual void onPresent(std::uint64_t frame, double cpuMicros, std::uint64_t at) {
    (void)frame;
    (void)cpuMicros;
    (void)at;
  }
  // The calling thread of runInWindow, once the program has ended: the audio device's
  // callbacks, and those that came over 1.5 buffer lengths after the one before.
  virtual void onAudioClosed(std::uint64_t callbacks, std::uint64_t late) {
    (void)callbacks;
    (void)late;
  }
};

}  // namespace nib
