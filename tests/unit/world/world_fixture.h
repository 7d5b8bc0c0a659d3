// SPDX-License-Identifier: GPL-2.0-or-later
// Scenario helpers for the game world: mazes written as text, known tile colours, a small test
// actor, and a level on a headless machine with the world's program-wide state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "level/maze.h"
#include "machine_fixture.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "world/actor.h"
#include "world/distance_map.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

// One character a cell: '#' Wall, '.' Food, 'o' Cracker, ' ' Nothing, 'm' Mousnter wall,
// 'n' Nibblot wall, 'b' Both Wall, 'h' Black Hole, 'N' Nibblot Home, 'M' Mousnters Home,
// '+' bonus. Rows and columns the text leaves out are Wall.
inline MazeGrid mazeFromText(std::initializer_list<const char*> rows) {
  MazeGrid maze;
  maze.cells.fill(TileWall);
  int y = 0;
  for (const char* row : rows) {
    const std::string text = row;
    for (int x = 0; x < static_cast<int>(text.size()) && x < MazeColumns; ++x) {
      const std::string codes = " #.ombhnNM+";
      const std::string::size_type at = codes.find(text[x]);
      EXPECT_NE(at, std::string::npos) << "unknown maze character " << text[x];
      static constexpr TileCode byChar[] = {TileNothing,       TileWall,         TileFood,
                                            TileCracker,       TileMousnterWall, TileBothWall,
                                            TileBlackHole,     TileNibblotWall,  TileNibblotHome,
                                            TileMousntersHome, TileBonus};
      if (at != std::string::npos) maze.at(x, y) = byChar[at];
    }
    ++y;
  }
  return maze;
}

// Tile image i is solid colour TileColourBase + i, so every pixel tells which tile it shows.
constexpr std::uint8_t TileColourBase = 100;
constexpr std::uint8_t SpriteColour = 7;

inline std::uint8_t tileColour(TileCode code) {
  return static_cast<std::uint8_t>(TileColourBase + tileForCode[code < 15 ? code : 14]);
}

// An actor that goes where the test asks: `wanted` is taken at a centre when open, as a player's
// early-pressed turn is. Its picture is a solid square inside a transparent ring.
class TestActor : public Actor {
 public:
  TestActor(Level& owner, CellPos homeCell, std::uint8_t firstDirection,
            const PassableSet& canEnter = MousnterPassable)
      : Actor(owner, *owner.maze, owner.tick), home(homeCell), startDirection(firstDirection) {
    passable = canEnter;
    PlaceOnHome(home.x, home.y);
    direction = startDirection;
    sprite.fill(0);
    for (int r = 1; r < 9; ++r)
      for (int c = 1; c < 9; ++c) sprite[r * 10 + c] = SpriteColour;
  }

  void Think() override {
    ++thinks;
    EXPECT_TRUE(IsCentred()) << "Think off-centre at tick " << level.tick;
    if (wanted != 0 && CanMove(wanted)) direction = wanted;
  }
  void Step() override {
    if (catchAtTick >= 0 && level.tick == catchAtTick && level.nibblot != nullptr) {
      level.nibblot->Signal(Caught, true);
    }
    if (onStep) onStep(*this);
    Advance();
  }
  const TileImage& SpriteFor(int dirIndex, int frameIndex) override {
    lastDirIndex = dirIndex;
    lastFrame = frameIndex;
    return sprite;
  }
  void Signal(std::uint8_t code, bool on) override {
    if (code == Redraw && !on) ++paints;
    SetBits(code, on);
  }
  void PowerPace(bool on) override { paces.push_back(on); }
  void ResetToHome() override {
    ++resets;
    SetBits(Caught, false);
    subX = 0;
    subY = 0;
    PlaceOnHome(home.x, home.y);
    direction = startDirection;
    Draw();
  }
  ~TestActor() override {
    if (destroyed != nullptr) destroyed->push_back(name);
  }

  CellPos home;
  std::uint8_t startDirection;
  std::uint8_t wanted = 0;
  std::int32_t catchAtTick = -1;  // signals Caught to the level's nibblot on that tick
  void (*onStep)(TestActor&) = nullptr;
  TileImage sprite{};
  int thinks = 0;
  int paints = 0;
  int resets = 0;
  int lastDirIndex = 0;
  int lastFrame = 0;
  std::vector<bool> paces;
  std::vector<std::string>* destroyed = nullptr;
  std::string name;
};

class WorldTest : public MachineTest {
 protected:
  WorldTest() {
    for (int i = 0; i < TileImageCount; ++i)
      tileImages[i].fill(static_cast<std::uint8_t>(TileColourBase + i));
    setBiosVideoMode(BiosModeGraphics);  // the tile drawing writes through the BIOS writer
    installKeyboard();
  }
  ~WorldTest() override { removeKeyboard(); }

  std::uint8_t pixel(int x, int y) const { return machine.display.frame[y * 320 + x]; }

  // Key bytes that arrive during the wait of run-loop tick `tick`, counting ticks from the
  // machine's time `tickZero` (the loop waits 1 ms per tick and nothing else).
  void keysAtTick(std::int32_t tick, std::initializer_list<std::uint8_t> bytes) {
    backend.scheduleBytes(tickZero + static_cast<std::uint64_t>(tick) * 1000 + 500, bytes);
  }

  std::uint64_t tickZero = 0;
};

}  // namespace nib
