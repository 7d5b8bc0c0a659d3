// SPDX-License-Identifier: GPL-2.0-or-later
// Ticks per second of a headless level with nine walking actors: the virtual clock makes the
// 1 ms waits free, so what is measured is the logic, drawing and the hunt-map builds alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {
namespace {

// Walks a row, turning back at walls; a standing-in for Nibblot and the Mousnters.
class Walker : public Actor {
 public:
  Walker(Level& owner, std::int16_t startRow)
      : Actor(owner, *owner.maze, owner.tick), row(startRow) {
    passable = MousnterPassable;
    sprite.fill(0);
    for (int i = 11; i < 89; ++i) sprite[i] = 7;
  }
  void Think() override {
    if (!CanMove(direction)) direction = direction == DirRight ? DirLeft : DirRight;
  }
  const TileImage& SpriteFor(int, int) override { return sprite; }
  void ResetToHome() override {
    subX = subY = 0;
    PlaceOnHome(1, row);
    direction = DirRight;
    Draw();
  }
  std::int16_t row;
  TileImage sprite{};
};

// Rows of food between walls, with a few cross passages: a maze that needs a long fill.
MazeGrid benchMaze() {
  MazeGrid maze;
  maze.cells.fill(TileWall);
  for (int y = 1; y < MazeRows - 1; y += 2)
    for (int x = 1; x < MazeColumns - 1; ++x) maze.at(x, y) = TileFood;
  for (int y = 2; y < MazeRows - 1; y += 2) maze.at(y % 4 == 0 ? 1 : 30, y) = TileNothing;
  maze.at(1, 1) = TileNibblotHome;
  maze.at(30, 17) = TileMousntersHome;
  return maze;
}

void BM_LevelTicks(benchmark::State& state) {
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
  setBiosVideoMode(BiosModeGraphics);
  installKeyboard();
  randomGenerator().Seed(1);
  MazeGrid maze = benchMaze();
  const std::int32_t ticksPerRun = static_cast<std::int32_t>(state.range(0));
  std::int64_t ticks = 0;
  for (auto _ : state) {
    Level level(LevelCapacity, maze);
    level.ScanMaze();
    for (int i = 0; i < 9; ++i) {
      level.AddActor(std::make_unique<Walker>(level, static_cast<std::int16_t>(1 + 2 * i)), i == 8);
    }
    // Esc ends the run after the given number of ticks of the virtual clock.
    backend.scheduleBytes(machine.now() + static_cast<std::uint64_t>(ticksPerRun) * 1000 - 500,
                          {0x01});
    benchmark::DoNotOptimize(level.Run());
    ticks += level.tick;
    backend.scheduleBytes(machine.now(), {0x81});
    installKeyboard();
  }
  removeKeyboard();
  resetKeyboardState();
  state.counters["ticks/s"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ns/tick"] = benchmark::Counter(
      static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LevelTicks)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nib
