// SPDX-License-Identifier: GPL-2.0-or-later
// The level files' tests' shared parts: a set whose every byte differs, and its file's image.
#pragma once

#include <cstdint>

#include "level/level_file.h"
#include "scratch_dir.h"

namespace nib {

inline constexpr char HeaderText[] = "NIBBLOT 2 - MAZE MADNESS. Level file.";

// Every byte differs from its neighbours; tile codes and counts run through 0..255.
inline LevelSet patternedSet(int seed) {
  LevelSet set;
  for (int n = 0; n < LevelCount; ++n) {
    for (int i = 0; i < MazeCells; ++i)
      set[n].maze.cells[i] = static_cast<std::uint8_t>(i * 7 + n * 13 + seed);
    for (int k = 0; k < 4; ++k) set[n].counts[k] = static_cast<std::uint8_t>(200 + n + k + seed);
  }
  return set;
}

inline Bytes header() {
  Bytes h(HeaderText, HeaderText + 37);
  h.insert(h.end(), {0x1A, 0, 0, 0});
  return h;
}

inline Bytes imageOf(const LevelSet& set) {
  Bytes b = header();
  const auto* p = reinterpret_cast<const std::uint8_t*>(&set);
  b.insert(b.end(), p, p + sizeof set);
  return b;
}

// Runs in a fresh directory that is also the current one, so bare names land there.
class LevelFileTest : public InScratchDirTest {};

}  // namespace nib
