// SPDX-License-Identifier: GPL-2.0-or-later
// Building the game's level and its bonus roll.
#include "world/game_level.h"

#include "world/bonus.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world/random.h"

namespace nib {

GameLevel::GameLevel(int levelIndex) : Level(LevelCapacity) {
  LevelRecord& record = theLevelSet()[static_cast<std::size_t>(levelIndex)];
  maze = &record.maze;
  ScanMaze();
  // Room for the Mousnters stops one place short of the list's end, which is Nibblot's. None is
  // made beyond it: each construction draws random numbers.
  const int mousnterRoom = capacity - 2;
  int made = 0;
  const auto make = [this, &made, mousnterRoom](int wanted, auto create) {
    for (int i = 0; i < wanted && made < mousnterRoom; ++i, ++made) AddActor(create(), false);
  };
  make(record.counts[CountNormal], [this] { return std::make_unique<Mousnter>(*this); });
  make(record.counts[CountChase], [this] { return std::make_unique<ChaseMousnter>(*this); });
  make(record.counts[CountHunt], [this] { return std::make_unique<HuntMousnter>(*this); });
  AddActor(std::make_unique<Nibblot>(*this), true);
}

void GameLevel::TrySpawnBonus() {
  if (random(10) == 0) SetBonusItem(BonusItem::Place(*this));
}

}  // namespace nib
