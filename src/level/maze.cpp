// SPDX-License-Identifier: GPL-2.0-or-later
// The program's level set.
#include "level/maze.h"

namespace nib {

LevelSet& theLevelSet() {
  static LevelSet set{};  // zeros until a level file is read
  return set;
}

void resetLevelSet() {
  theLevelSet() = LevelSet{};
}

}  // namespace nib
