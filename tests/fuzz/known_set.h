// SPDX-License-Identifier: GPL-2.0-or-later
// A level set whose every byte is known, for the targets that check a reader changes the set
// exactly as its input says, or not at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "level/maze.h"

namespace nib::fuzz {

inline LevelSet knownSet() {
  LevelSet set;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&set);
  for (std::size_t i = 0; i < sizeof set; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return set;
}

}  // namespace nib::fuzz
