// SPDX-License-Identifier: GPL-2.0-or-later
// Objects of the level's two slots: the bonus lying on Nibblot's home cell with its grey phase,
// and the palette rotation of power mode; both change worldPalette and share one saved copy.
#pragma once

#include <cstdint>
#include <memory>

#include "level/maze.h"
#include "screen/palette.h"
#include "world/level.h"

namespace nib {

constexpr std::int32_t BonusLyingTicks = 7000;   // how long an untaken bonus stays on the maze
constexpr std::int32_t BonusGreyTicks = 15000;   // how long the picture stays grey once taken
constexpr std::uint32_t PowerEffectPeriod = 60;  // ticks between two palette rotations

// The colours to restore once the effects are over: worldPalette as it was before the first
// effect that changed colours. One copy for the whole game, shared by both kinds of effect.
extern Palette savedPalette;
extern bool paletteSaved;
// Both back to zero, as at program start. For tests.
void resetSavedPalette();

// An object bound to one maze cell. On destruction the cell gets back the code it had when the
// item was made, and is redrawn.
class CellItem : public SlotObject {
 public:
  ~CellItem() override;

  Level& level;
  std::int16_t x;
  std::int16_t y;
  std::int32_t lifetime = 0;  // ticks left
  TileCode savedTile;

 protected:
  // (x, y) must lie inside the grid.
  CellItem(Level& level, std::int16_t x, std::int16_t y);
  // One tick off the lifetime; at 0 the level's bonus slot is emptied, which destroys this item.
  // True when that happened: the caller must not touch the item any more.
  bool CountDown();
  // The cell's current code, over the background.
  void DrawCell() const;
};

// A bonus on Nibblot's home cell. Untaken, it lies there as TileBonus for BonusLyingTicks; once
// Nibblot has eaten it (the cell reads Nothing) the whole picture is grey for BonusGreyTicks.
// Its end puts the saved colours and the home cell back.
class BonusItem : public CellItem {
 public:
  // A new bonus drawn on the level's Nibblot home cell; none when the maze has no Nibblot Home.
  static std::unique_ptr<BonusItem> Place(Level& level);
  ~BonusItem() override;

  void Step() override;

  bool eaten = false;  // the grey phase is running
  TileCode* cellRef;   // the item's own maze byte

 private:
  explicit BonusItem(Level& level);
  void TurnGrey();
};

// The base of colour effects.
class ScreenEffect : public SlotObject {
 public:
  std::uint32_t counter = 0;  // ticks since the last colour change
  Level& level;

 protected:
  explicit ScreenEffect(Level& owner) : level(owner) {}
};

// Power mode's shimmer: every PowerEffectPeriod ticks three ranges of the loaded colours rotate
// by one entry (two of them chosen by the world). worldPalette itself is left alone, and comes
// back whole, from the saved copy, when the effect ends.
class PowerEffect : public ScreenEffect {
 public:
  explicit PowerEffect(Level& level);
  ~PowerEffect() override;

  void Step() override;
};

}  // namespace nib
