// What the soaks measure of the window: a window observer that keeps every figure for the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/window_observer.h"

namespace nib {

struct WindowStats final : WindowObserver {
  std::string presenter;                    // the way frames reach the window: cpu, gl or renderer
  std::string renderer;                     // what OpenGL named itself, on the gl way
  int windowW = 0, windowH = 0;             // the window's size in pixels as it opened
  std::vector<double> drawCpuMicros;        // CPU time of each whole present, swap included
  std::vector<std::uint64_t> presentTimes;  // when each present returned, microseconds
  // For the input latency: the frame each present showed (its publish number, counted from 1),
  // when each frame was published, and for each key event when the window thread took it and
  // when the program thread took its bytes. All microseconds of CLOCK_MONOTONIC.
  std::vector<std::uint64_t> presentedFrames;
  std::vector<std::uint64_t> publishTimes;  // [n - 1] for frame n
  struct KeyTiming {
    std::uint64_t event, taken;
  };
  std::vector<KeyTiming> keys;
  std::uint64_t audioCallbacks = 0;
  std::uint64_t lateAudioCallbacks = 0;  // came over 1.5 buffer lengths after the one before

  void onPresenter(const std::string& way, const std::string& name) override {
    presenter = way;
    renderer = name;
  }
  void onWindowSize(int w, int h) override {
    if (windowW != 0) return;
    windowW = w;
    windowH = h;
  }
  void onPublish(std::uint64_t, std::uint64_t at) override { publishTimes.push_back(at); }
  // Events queued in the same microsecond count as one, as their bytes are one burst.
  void onKeyQueued(std::uint64_t at) override {
    if (queued_.empty() || queued_.back() != at) queued_.push_back(at);
  }
  void onKeysTaken(std::uint64_t at) override {
    for (std::uint64_t event : queued_) keys.push_back({event, at});
    queued_.clear();
  }
  void onPresent(std::uint64_t frame, double cpuMicros, std::uint64_t at) override {
    drawCpuMicros.push_back(cpuMicros);
    presentTimes.push_back(at);
    presentedFrames.push_back(frame);
  }
  void onAudioClosed(std::uint64_t callbacks, std::uint64_t late) override {
    audioCallbacks = callbacks;
    lateAudioCallbacks = late;
  }

 private:
  std::vector<std::uint64_t> queued_;  // key events whose bytes wait for the program
};

}  // namespace nib
