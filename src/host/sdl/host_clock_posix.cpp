// SPDX-License-Identifier: GPL-2.0-or-later
// The host's clocks and sleeps on POSIX: CLOCK_MONOTONIC, absolute sleeps with the least timer
// slack.
#include "host/sdl/host_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace nib {

// CLOCK_MONOTONIC, which is steady_clock's too: the program thread's wait for keys shares its
// zero.
std::uint64_t monotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000000 + std::uint64_t(ts.tv_nsec) / 1000;
}

double threadCpuMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void prepareProgramThread() {
  // The waits to each batch of ticks must not be stretched by the kernel's timer slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

PreciseSleep::PreciseSleep() = default;
PreciseSleep::~PreciseSleep() = default;

// One absolute sleep to the deadline. The kernel wakes it some tens of microseconds late; the
// machine's waits are due from where the last one was due, so that lateness never adds up and is
// not worth a spin.
void PreciseSleep::until(std::uint64_t at) {
  const timespec ts{static_cast<time_t>(at / 1000000), static_cast<long>(at % 1000000 * 1000)};
  int result;
  do {
    result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  } while (result == EINTR);
}

}  // namespace nib
