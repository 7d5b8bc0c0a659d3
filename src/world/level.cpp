// SPDX-License-Identifier: GPL-2.0-or-later
// The level object: its actor list and slots, the maze scan and drawing, and the run loop that
// plays one attempt tick by tick.
#include "world/level.h"

#include <atomic>
#include <cassert>
#include <utility>

#include "screen/keyboard.h"
#include "screen/timing.h"
#include "world/distance_map.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

namespace {
void noPause() {}
}  // namespace

PauseProc PauseHook = noPause;

namespace {
std::atomic<std::uint64_t> ticksRun{0};
}  // namespace

std::uint64_t TicksRun() {
  return ticksRun.load(std::memory_order_relaxed);
}

namespace {
Level* inPlay = nullptr;  // set for the length of a Run
}  // namespace

Level* levelInPlay() {
  return inPlay;
}

void resetPauseHook() {
  PauseHook = noPause;
}

Level::Level(int cap) : capacity(static_cast<std::int16_t>(cap)) {
  assert(cap >= 0 && cap <= 255);
  items.resize(static_cast<std::size_t>(cap));
}

Level::Level(int cap, MazeGrid& grid) : Level(cap) {
  maze = &grid;
}

Level::~Level() {
  // The effect restores the palette before the bonus item puts its cell back.
  ClearScreenEffect();
  ClearBonusItem();
  nibblot = nullptr;
  for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)].reset();
}

Actor* Level::Add(std::unique_ptr<Actor> actor) {
  if (actor == nullptr || count >= capacity - 1) return nullptr;
  Actor* listed = actor.get();
  items[static_cast<std::size_t>(count)] = std::move(actor);
  ++count;
  return listed;
}

Actor* Level::AddActor(std::unique_ptr<Actor> actor, bool isNibblot) {
  Actor* listed = Add(std::move(actor));
  if (listed != nullptr && isNibblot) nibblot = listed;
  return listed;
}

void Level::ScanMaze() {
  assert(maze != nullptr);
  nibblotHome = NoCell;
  mousnterHome = NoCell;
  foodLeft = 0;
  for (int x = 0; x < MazeColumns; ++x) {
    for (int y = 0; y < MazeRows; ++y) {
      const TileCode code = maze->at(x, y);
      const CellPos here{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
      if (code == TileMousntersHome) {
        mousnterHome = here;
      } else if (code == TileNibblotHome) {
        nibblotHome = here;
      }
      if (code == TileFood || code == TileCracker) ++foodLeft;
    }
  }
  // A missing home leaves the map without a target.
  FloodFill(mousnterHome.x, mousnterHome.y, homeMap(), *maze, MousnterPassable);
}

void Level::DrawMaze() {
  assert(maze != nullptr);
  for (int y = 0; y < MazeRows; ++y) {
    for (int x = 0; x < MazeColumns; ++x) {
      drawTile(static_cast<std::uint16_t>(x * 10), static_cast<std::uint16_t>(y * 10),
               tileImageFor(maze->at(x, y)));
    }
  }
}

std::int16_t Level::Run() {
  assert(maze != nullptr);
  struct InPlay {
    explicit InPlay(Level* l) : previous(inPlay) { inPlay = l; }
    ~InPlay() { inPlay = previous; }
    Level* previous;
  } running(this);
  for (int i = 0; i < count; ++i) item(i)->ResetToHome();

  while (!NibblotCaught() && KeyState[KeyEsc] == 0 && foodLeft != 0) {
    delay(1);

    if (bonusCountdown == 0) {
      bonusCountdown = static_cast<std::int16_t>(random(2000) + 10000);
      if (bonusItem == nullptr) TrySpawnBonus();
    }

    for (int i = 0; i < count; ++i) item(i)->Step();
    if (bonusItem != nullptr) bonusItem->Step();
    if (screenEffect != nullptr) screenEffect->Step();

    // The most recent key event, not the held keys: a press keeps acting until the next event.
    switch (LastScanCode()) {
      case KeyF11:
        TrySpawnBonus();
        break;
      case KeyF12:
        foodLeft = 0;
        break;
      case KeyP:
        if (PauseHook != nullptr) PauseHook();
        break;
      default:
        break;
    }

    // Without a Nibblot there is nothing to hunt; the map keeps its last build.
    if (tick % HuntMapPeriod == 0 && nibblot != nullptr) {
      FloodFill(nibblot->x, nibblot->y, huntMap(), *maze, MousnterPassable);
    }

    ++tick;
    --bonusCountdown;
    ticksRun.fetch_add(1, std::memory_order_relaxed);
  }

  if (foodLeft == 0) return RunCleared;
  if (KeyState[KeyEsc] != 0) return RunQuit;
  if (NibblotCaught()) return RunCaught;
  return 0;
}

void Level::PowerPaceAll(bool on) {
  for (int i = 0; i < count; ++i) item(i)->PowerPace(on);
}

void Level::SetBonusItem(std::unique_ptr<SlotObject> offered) {
  if (bonusItem == nullptr) bonusItem = std::move(offered);
  // Otherwise `offered` is destroyed here, while the slot keeps its object.
}

void Level::ClearBonusItem() {
  // The slot is empty before the object's destruction runs, which may step back into the level.
  std::unique_ptr<SlotObject> old = std::move(bonusItem);
}

void Level::SetScreenEffect(std::unique_ptr<SlotObject> offered) {
  if (screenEffect == nullptr) screenEffect = std::move(offered);
}

void Level::ClearScreenEffect() {
  std::unique_ptr<SlotObject> old = std::move(screenEffect);
}

}  // namespace nib
