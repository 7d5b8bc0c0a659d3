// SPDX-License-Identifier: GPL-2.0-or-later
// One line of the figures table that `make bench` prints at its end (bench/run.sh collects them).
#pragma once

#include <cstdarg>
#include <cstdio>

namespace nib::bench {

// figure("what", "goal", "format", ...): the value is formatted like printf.
inline void figure(const char* what, const char* goal, const char* format, ...) {
  char value[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(value, sizeof value, format, args);
  va_end(args);
  std::printf("figure\t%s\t%s\t%s\n", what, value, goal);
  std::fflush(stdout);
}

}  // namespace nib::bench
