// SPDX-License-Identifier: GPL-2.0-or-later
// The host's clocks and sleeps on Windows: the steady clock, and a high-resolution
// waitable timer for the 1 ms sleeps, which Sleep would round up to the scheduler's 15.6 ms.
#include "host/sdl/host_clock.h"

#include <windows.h>

#include <chrono>

// Windows 10 1803's flag, which mingw-w64's headers do not name yet.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace nib {

// The performance counter as the C++ library reads it, so that a wait on steady_clock (the
// program thread's wait for keys) and these times share their zero.
std::uint64_t monotonicMicros() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

double threadCpuMicros() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 |
                               t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10;  // 100 ns units
}

void prepareProgramThread() {
  // The waitable timer is precise by itself.
}

PreciseSleep::PreciseSleep() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  // Before Windows 10 1803 there is no high-resolution timer: an ordinary one, as precise as
  // the system's timer period.
  if (timer_ == nullptr) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

PreciseSleep::~PreciseSleep() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

void PreciseSleep::until(std::uint64_t at) {
  const std::uint64_t now = monotonicMicros();
  if (at <= now) return;
  // Relative, in 100 ns units: the timer's absolute times are on the wall clock, which steps.
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>((at - now) * 10);
  if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer_, INFINITE);
  } else {
    Sleep(static_cast<DWORD>((at - now + 999) / 1000));
  }
}

}  // namespace nib
