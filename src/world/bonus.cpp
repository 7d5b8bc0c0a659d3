// SPDX-License-Identifier: GPL-2.0-or-later
// The bonus item's life on the maze and its grey phase, and the power-mode palette rotation.
#include "world/bonus.h"

#include <cassert>

#include "world/world_resources.h"

namespace nib {

Palette savedPalette{};
bool paletteSaved = false;

void resetSavedPalette() {
  savedPalette.fill(0);
  paletteSaved = false;
}

namespace {

// The first effect to change colours keeps the real ones; later ones find them kept already.
void savePaletteOnce() {
  if (paletteSaved) return;
  savedPalette = worldPalette;
  paletteSaved = true;
}

struct RotatedRange {
  std::uint8_t first;
  std::uint8_t last;
  bool down;
};

constexpr RotatedRange WorldOneRanges[] = {{21, 31, true}, {160, 165, false}};
constexpr RotatedRange WorldTwoRanges[] = {{26, 31, true}, {144, 159, false}};
constexpr RotatedRange BothWorldsRange = {192, 207, false};

void rotate(const RotatedRange& range) {
  rotatePalette(range.first, range.last, range.down);
}

}  // namespace

CellItem::CellItem(Level& owner, std::int16_t cellX, std::int16_t cellY)
    : level(owner), x(cellX), y(cellY), savedTile(owner.maze->at(cellX, cellY)) {
  assert(insideMaze(cellX, cellY));
}

CellItem::~CellItem() {
  level.maze->at(x, y) = savedTile;
  DrawCell();
}

bool CellItem::CountDown() {
  if (--lifetime != 0) return false;
  assert(level.bonusItem.get() == this);
  level.ClearBonusItem();
  return true;
}

void CellItem::DrawCell() const {
  drawTile(static_cast<std::uint16_t>(x * 10), static_cast<std::uint16_t>(y * 10),
           tileImageFor(level.maze->at(x, y)));
}

std::unique_ptr<BonusItem> BonusItem::Place(Level& level) {
  // Without a home there is no cell to lie on, and nothing outside the grid is touched.
  if (!insideMaze(level.nibblotHome.x, level.nibblotHome.y)) return nullptr;
  return std::unique_ptr<BonusItem>(new BonusItem(level));
}

BonusItem::BonusItem(Level& owner)
    : CellItem(owner, owner.nibblotHome.x, owner.nibblotHome.y), cellRef(&owner.maze->at(x, y)) {
  lifetime = BonusLyingTicks;
  *cellRef = TileBonus;
  DrawCell();
}

BonusItem::~BonusItem() {
  // A power effect that ended during the grey phase has brought the colours back already.
  if (eaten && paletteSaved) {
    setPalette(savedPalette);
    worldPalette = savedPalette;
    paletteSaved = false;
  }
}

void BonusItem::Step() {
  if (eaten) {
    CountDown();
    return;
  }
  if (CountDown()) return;
  // Nibblot eats the bonus by clearing the cell; until then it lies there.
  if (*cellRef != TileNothing) return;
  TurnGrey();
}

void BonusItem::TurnGrey() {
  savePaletteOnce();
  lifetime = BonusGreyTicks;
  for (std::size_t i = 0; i < worldPalette.size(); i += 3) {
    const auto grey = static_cast<std::uint8_t>(
        (worldPalette[i] + worldPalette[i + 1] + worldPalette[i + 2]) / 3);
    worldPalette[i] = worldPalette[i + 1] = worldPalette[i + 2] = grey;
  }
  setPalette(worldPalette);
  eaten = true;
}

PowerEffect::PowerEffect(Level& owner) : ScreenEffect(owner) {
  savePaletteOnce();
}

PowerEffect::~PowerEffect() {
  // Also for an effect turned away by a taken slot: the colours jump back unrotated.
  worldPalette = savedPalette;
  setPalette(worldPalette);
  paletteSaved = false;
}

void PowerEffect::Step() {
  if (++counter != PowerEffectPeriod) return;
  counter = 0;
  for (const RotatedRange& range : worldOne ? WorldOneRanges : WorldTwoRanges) rotate(range);
  rotate(BothWorldsRange);
}

}  // namespace nib
