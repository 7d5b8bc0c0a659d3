// Figures the window can collect for the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nib {

struct WindowStats {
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
  std::vector<std::uint32_t> wakeLateMicros;  // how late each of the program's sleeps woke
  std::uint64_t audioCallbacks = 0;
  std::uint64_t lateAudioCallbacks = 0;  // came over 1.5 buffer lengths after the one before
};

}  // namespace nib
