// SPDX-License-Identifier: GPL-2.0-or-later
// The clocks the soak runs read: wall time and CPU time of the process and of one thread.
#pragma once

#include <time.h>

namespace nib::bench {

inline double clockSeconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

inline double monotonicSeconds() {
  return clockSeconds(CLOCK_MONOTONIC);
}

// CPU time of the calling thread.
inline double threadCpuSeconds() {
  return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of the whole process, every thread (the POSIX clock, which mingw's run-time has too,
// so that the floor builds for Windows from the same source).
inline double processCpuSeconds() {
  return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

}  // namespace nib::bench
