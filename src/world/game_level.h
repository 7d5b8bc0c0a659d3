// SPDX-License-Identifier: GPL-2.0-or-later
// The game's own level: built from a record of the level set with its Mousnters and Nibblot, and
// rolling for bonus items.
#pragma once

#include "world/level.h"

namespace nib {

class GameLevel : public Level {
 public:
  // The level of record levelIndex (0..9) of the program's level set, playing on that record's
  // own maze: the Normal, Chase and Hunt Mousnters its counts ask for, then Nibblot. At most
  // eight Mousnters are made, taken in that order, so Nibblot always finds a place in the list.
  explicit GameLevel(int levelIndex);

  // One chance in ten of a new bonus item on Nibblot's home; the number is drawn on every call.
  void TrySpawnBonus() override;
};

}  // namespace nib
