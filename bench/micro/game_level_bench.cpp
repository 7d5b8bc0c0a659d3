// A game level with nine real actors (eight Mousnters of the three kinds and Nibblot) on the
// headless machine: ticks per second with the clock's waits free, and the wall time of single
// ticks, mean and worst, the hunt map's rebuild among them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/headless/headless_backend.h"
#include "level/maze.h"
#include "machine/machine.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "world/distance_map.h"
#include "world/game_level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {
namespace {

using Clock = std::chrono::steady_clock;

// Rows of food between walls joined at alternate ends, and a few gaps: long ways for the fills.
MazeGrid benchMaze() {
  MazeGrid maze;
  maze.cells.fill(TileWall);
  for (int y = 1; y < MazeRows - 1; y += 2)
    for (int x = 1; x < MazeColumns - 1; ++x) maze.at(x, y) = TileFood;
  for (int y = 2; y < MazeRows - 1; y += 2) {
    maze.at(y % 4 == 0 ? 1 : 30, y) = TileNothing;
    maze.at(15, y) = TileFood;
  }
  maze.at(5, 3) = TileCracker;
  maze.at(1, 1) = TileNibblotHome;
  maze.at(16, 9) = TileMousntersHome;
  return maze;
}

// The backend of the programs' tests, with the frame hashing of each retrace left out and the
// wall time spent outside its waits noted tick by tick.
class TimingBackend : public HeadlessBackend {
 public:
  void present(const Display& display) override { (void)display; }
  void sleepUntil(std::uint64_t time) override {
    work += Clock::now() - lastOut;
    HeadlessBackend::sleepUntil(time);
    // A wait that ends on a whole millisecond from the run's start ends a tick's 1 ms wait;
    // the other waits stop at retraces inside it.
    if (now() % 1000 == phase) {
      ticks.push_back(work);
      work = {};
    }
    lastOut = Clock::now();
  }
  std::uint64_t phase = 0;
  std::vector<Clock::duration> ticks;  // entry k: the work of the run's tick k - 1
  Clock::duration work{};
  Clock::time_point lastOut = Clock::now();
};

// Sprites with a transparent ring, as the worlds' are, so that the maze shows through.
void fillTiles() {
  for (int i = 0; i < TileImageCount; ++i) {
    TileImage& image = tileImages[static_cast<std::size_t>(i)];
    image.fill(0);
    for (int r = 1; r < 9; ++r)
      for (int c = 1; c < 9; ++c)
        image[static_cast<std::size_t>(r * 10 + c)] = static_cast<std::uint8_t>(32 + i);
  }
}

// Plays the game's level 1 for `ticks` ticks, attempt after attempt as the game does after a
// catch; Nibblot turns every 700 ticks. `ends` gets the last tick of each attempt.
std::int32_t playFor(Machine& machine, HeadlessBackend& backend, std::int32_t ticks,
                     std::vector<std::int32_t>* ends = nullptr) {
  randomGenerator().Seed(1);
  resetDistanceMaps();
  LevelRecord& record = theLevelSet()[0];
  record.maze = benchMaze();
  record.counts = {3, 3, 2, 0};
  GameLevel level(0);
  const std::uint64_t start = machine.now();
  const std::uint8_t turns[] = {DirRight, DirDown, DirLeft, DirDown};
  for (std::int32_t t = 0; t < ticks; t += 700)
    backend.scheduleBytes(start + static_cast<std::uint64_t>(t) * 1000 + 500,
                          {turns[(t / 700) % 4]});
  backend.scheduleBytes(start + static_cast<std::uint64_t>(ticks) * 1000 - 500, {0x01});  // Esc
  installKeyboard();
  level.DrawMaze();
  while (level.Run() == RunCaught) {
    if (ends) ends->push_back(level.tick - 1);
    removeKeyboard();
    installKeyboard();
    level.DrawMaze();
  }
  removeKeyboard();
  backend.scheduleBytes(machine.now(), {0x81});
  delay(1);
  return level.tick;
}

void BM_GameLevelTicks(benchmark::State& state) {
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
  setBiosVideoMode(BiosModeGraphics);
  fillTiles();
  std::int64_t ticks = 0;
  for (auto _ : state)
    ticks += playFor(machine, backend, static_cast<std::int32_t>(state.range(0)));
  resetKeyboardState();
  resetLevelSet();
  state.counters["ticks/s"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ns/tick"] = benchmark::Counter(
      static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GameLevelTickTimes(benchmark::State& state) {
  TimingBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
  setBiosVideoMode(BiosModeGraphics);
  fillTiles();
  const std::int32_t length = static_cast<std::int32_t>(state.range(0));
  std::vector<double> hunt, other;  // ns per tick
  std::int64_t attempts = 0;
  for (auto _ : state) {
    backend.ticks.clear();
    backend.phase = machine.now() % 1000;
    std::vector<std::int32_t> ends;
    playFor(machine, backend, length, &ends);
    attempts += static_cast<std::int64_t>(ends.size()) + 1;
    // Across restarts the ticks go on; the first entry is the set-up before tick 0, and the
    // last tick of an attempt also carries the next attempt's maze drawing: both left out.
    for (std::size_t k = 1; k < backend.ticks.size(); ++k) {
      const std::int32_t tick = static_cast<std::int32_t>(k) - 1;
      if (tick >= length) break;
      if (std::find(ends.begin(), ends.end(), tick) != ends.end()) continue;
      const double ns = std::chrono::duration<double, std::nano>(backend.ticks[k]).count();
      (tick % HuntMapPeriod == 0 ? hunt : other).push_back(ns);
    }
  }
  resetKeyboardState();
  resetLevelSet();
  double sum = 0;
  for (double ns : hunt) sum += ns;
  const double huntSum = sum;
  for (double ns : other) sum += ns;
  std::sort(hunt.begin(), hunt.end());
  std::sort(other.begin(), other.end());
  auto at = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
  };
  state.counters["mean ns"] = sum / static_cast<double>(hunt.size() + other.size());
  state.counters["hunt-map mean ns"] =
      huntSum / static_cast<double>(std::max<std::size_t>(1, hunt.size()));
  state.counters["hunt-map worst ns"] = at(hunt, 1.0);
  state.counters["other median ns"] = at(other, 0.5);
  state.counters["other p99.9 ns"] = at(other, 0.999);
  state.counters["other worst ns"] = at(other, 1.0);  // includes the machine's own hiccups
  state.counters["attempts"] =
      benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_GameLevelTicks)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLevelTickTimes)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nib
