// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot-autopilot FILE [TICKS [SEED]]: plays every level of a level file headless and prints,
// per level, whether the autopilot cleared it, the ticks it took and how often it was caught.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "level/level_file.h"
#include "levels/autopilot.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: nibblot-autopilot FILE [TICKS [SEED]]\n");
    return 2;
  }
  const std::int32_t ticks = argc > 2 ? std::atoi(argv[2]) : 600000;
  const std::uint32_t seed = argc > 3 ? static_cast<std::uint32_t>(std::atoll(argv[3])) : 1;
  // All zeros is no level file: a missing file or a wrong header leaves the set so.
  nib::LevelSet set{};
  try {
    nib::readLevelSet(argv[1], set);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nibblot-autopilot: %s\n", e.what());
    return 1;
  }
  if (set == nib::LevelSet{}) {
    std::fprintf(stderr, "nibblot-autopilot: %s: no level file read\n", argv[1]);
    return 1;
  }
  std::printf("level  cleared  ticks    caught  left\n");
  for (int n = 0; n < nib::LevelCount; ++n) {
    const nib::levels::PilotResult r = nib::levels::playLevel(set[n], n, seed, ticks);
    std::printf("%5d  %-7s  %7d  %6d  %4d\n", n + 1, r.cleared ? "yes" : "no", r.ticks, r.caught,
                r.foodLeft);
  }
  return 0;
}
