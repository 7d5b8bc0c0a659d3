// The programs' window: SDL2 shows the display model and feeds key bytes to the machine, while the
// program runs on a thread of its own, as a DOS program ran beside its interrupts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runner.h"

namespace nib {

// Figures the window can collect for the benchmarks.
struct WindowStats {
  std::vector<double> drawCpuMicros;        // CPU time of each frame's conversion and draw calls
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
};

// Opens the window, runs `program` on its own thread beside it and returns the exit code once
// the program has ended and the window is closed. What the program left on its text screen and
// any run-time error are printed after the window is gone. Fails with "Cannot open the window"
// when no display can show it.
int runInWindow(const std::string& title, const std::function<int()>& program,
                WindowStats* stats = nullptr, EndScreen endScreen = EndScreen::KeepOnError);

// The window title of both programs.
inline constexpr const char* WindowTitle = "Nibblot 2 - Maze Madness";

}  // namespace nib
