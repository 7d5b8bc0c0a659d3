// SPDX-License-Identifier: GPL-2.0-or-later
// The floor program's CPU share that bench/run.sh measured in turn with a soak, for the soak's
// ratios: NIB_FLOOR_CPU, valid only for the window size in NIB_FLOOR_SIZE ("960x720").
#pragma once

#include <cstdlib>
#include <string>

namespace nib::bench {

// The floor's share for a window of w x h, or 0 when none was measured at that size.
inline double floorCpuFor(int w, int h) {
  const char* cpu = std::getenv("NIB_FLOOR_CPU");
  const char* size = std::getenv("NIB_FLOOR_SIZE");
  if (!cpu || !size || std::to_string(w) + "x" + std::to_string(h) != size) return 0;
  return std::atof(cpu);
}

}  // namespace nib::bench
