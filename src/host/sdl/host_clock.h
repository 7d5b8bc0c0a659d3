// SPDX-License-Identifier: GPL-2.0-or-later
// The host's clocks and the program thread's precise sleep, each system's own
// (host_clock_posix.cpp, host_clock_windows.cpp).
#pragma once

#include <cstdint>

namespace nib {

// A clock that never steps, microseconds.
std::uint64_t monotonicMicros();

// CPU time of the calling thread, microseconds: what a present cost, wait for the monitor aside.
double threadCpuMicros();

// Called at the program thread's start, so that its sleeps wake as close to their time as the
// system allows.
void prepareProgramThread();

// Sleeps of one thread to a time of monotonicMicros, woken as close to it as the system allows.
class PreciseSleep {
 public:
  PreciseSleep();
  ~PreciseSleep();
  PreciseSleep(const PreciseSleep&) = delete;
  PreciseSleep& operator=(const PreciseSleep&) = delete;

  void until(std::uint64_t at);

 private:
  void* timer_ = nullptr;  // where the system sleeps on a timer object of its own
};

}  // namespace nib
