// SPDX-License-Identifier: GPL-2.0-or-later
// The running state of one level: the actors it owns and steps, the maze it plays on, the homes,
// the food count, the tick counter, the bonus timer and the two slots; and the run loop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "level/maze.h"
#include "world/actor.h"

namespace nib {

// What ended a run.
constexpr std::int16_t RunCaught = 1;   // Nibblot was caught; the level is played again
constexpr std::int16_t RunQuit = 2;     // Esc was held
constexpr std::int16_t RunCleared = 3;  // no Food or Cracker left

// The actor lists the programs build; one entry always stays empty, so nine actors fit.
constexpr int LevelCapacity = 10;

// Run-loop keys, compared with the most recent key event.
constexpr std::uint8_t KeyEsc = 1;
constexpr std::uint8_t KeyP = 25;
constexpr std::uint8_t KeyF11 = 87;
constexpr std::uint8_t KeyF12 = 88;

// Ticks between two builds of the hunt map.
constexpr std::int32_t HuntMapPeriod = 2500;

// What the bonus item and screen effect slots hold: an object stepped once per tick.
class SlotObject {
 public:
  SlotObject() = default;
  virtual ~SlotObject() = default;
  SlotObject(const SlotObject&) = delete;
  SlotObject& operator=(const SlotObject&) = delete;
  virtual void Step() = 0;
};

struct CellPos {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};
constexpr CellPos NoCell{-1, -1};  // a home missing from the maze

// Ticks run by every level since the program started; the benchmarks read it from another
// thread.
std::uint64_t TicksRun();

class Level;
// The level whose Run is going on, or null: what a headless player looks at to steer.
Level* levelInPlay();

// Called when P is the most recent key event. Does nothing until the game sets its pause.
using PauseProc = void (*)();
extern PauseProc PauseHook;
void resetPauseHook();  // back to the routine that does nothing. For tests.

class Level {
 public:
  // An empty list of `capacity` entries (0..255); every other field 0. The maze is set by the
  // builder before ScanMaze and before any actor is created.
  explicit Level(int capacity);
  Level(int capacity, MazeGrid& maze);
  // Done: the screen effect, then the bonus item, then the listed actors.
  virtual ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // Rolls for a bonus item; a plain level never places one.
  virtual void TrySpawnBonus() {}

  // Lists the actor while the list has room for it (at most capacity - 1 actors) and returns it;
  // an actor that finds no room is destroyed at once and the result is null.
  Actor* Add(std::unique_ptr<Actor> actor);
  // Add, and for Nibblot also makes it the level's `nibblot`. Nothing for a null actor. A Nibblot
  // that finds no room is not kept either: a level never refers to an actor it does not own.
  Actor* AddActor(std::unique_ptr<Actor> actor, bool isNibblot);
  // The homes (last cell of each code in column-major order, NoCell when missing), foodLeft,
  // and homeMap toward the Mousnters' home.
  void ScanMaze();
  void DrawMaze();
  // One attempt: actors home, then ticks until Nibblot is caught, Esc is held or no food is left.
  std::int16_t Run();
  void PowerPaceAll(bool on);

  // A slot never holds two objects: one offered to a taken slot is destroyed on the spot.
  void SetBonusItem(std::unique_ptr<SlotObject> item);
  void ClearBonusItem();
  void SetScreenEffect(std::unique_ptr<SlotObject> effect);
  void ClearScreenEffect();

  Actor* item(int index) const { return items[static_cast<std::size_t>(index)].get(); }

  std::int16_t count = 0;
  std::int16_t capacity = 0;
  std::vector<std::unique_ptr<Actor>> items;  // in the order added; entries past count empty
  Actor* nibblot = nullptr;                   // one of the listed actors, or none
  std::unique_ptr<SlotObject> bonusItem;
  std::unique_ptr<SlotObject> screenEffect;
  MazeGrid* maze = nullptr;  // the record's own maze, not owned
  CellPos nibblotHome;
  CellPos mousnterHome;
  std::int32_t tick = 0;  // never reset, also not by a restart
  std::int16_t bonusCountdown = 0;
  std::int16_t foodLeft = 0;

 private:
  bool NibblotCaught() const { return nibblot != nullptr && nibblot->HasBits(Actor::Caught); }
};

}  // namespace nib
