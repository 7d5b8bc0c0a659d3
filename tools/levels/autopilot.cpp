// SPDX-License-Identifier: GPL-2.0-or-later
// The autopilot: a headless backend that, at each wait of the run loop, looks at the level and
// presses the key of the next step. Decisions fall only where Nibblot reads its keys, at cell
// centres.
#include "levels/autopilot.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <queue>
#include <utility>
#include <vector>

#include "host/headless/headless_backend.h"
#include "levels/maze_paths.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "world/core_state.h"
#include "world/distance_map.h"
#include "world/game_level.h"
#include "world/level.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib::levels {

namespace {

// Scan codes of the letter keys Nibblot steers by; set-1 codes without an E0 prefix.
constexpr std::uint8_t KeyUp = 17, KeyLeft = 30, KeyRight = 32, KeyDown = 45, KeyStop = 57;
constexpr std::uint8_t KeyRelease = 0x80;

// Power time below which the Mousnters count as dangerous again: about five cells' walk.
constexpr int PowerSafeTicks = 800;
// A cell is safe to walk through when the nearest Mousnter needs this many steps more than
// Nibblot to get there; Mousnters are a little slower, but the pilot only turns at centres.
constexpr int SafetyMargin = 2;
// What an unsafe cell adds to a path's cost: a detour of this many steps is worth it.
constexpr int DangerCost = 40;
// With a Mousnter this close, a Cracker counts this many steps nearer than it is.
constexpr int PressedSteps = 8;
constexpr int CrackerPull = 12;
// An unsafe way is still taken while the nearest Mousnter is farther than this.
constexpr int FleeSteps = 5;
// Power time above which a Mousnter close by is worth chasing.
constexpr int HuntTicks = 2500;

struct Move {
  int dx, dy;
  std::uint8_t key, dir;
};
constexpr Move Moves[4] = {{1, 0, KeyRight, DirRight},
                           {-1, 0, KeyLeft, DirLeft},
                           {0, -1, KeyUp, DirUp},
                           {0, 1, KeyDown, DirDown}};

int wrapX(int x) {
  return (x + MazeColumns) % MazeColumns;
}
int wrapY(int y) {
  return (y + MazeRows) % MazeRows;
}

// May an actor with `passable` step from (x, y) by `m`? Across the edge always, as CanMove says.
bool canStep(const MazeGrid& maze, int x, int y, const Move& m, const PassableSet& passable) {
  const int nx = x + m.dx, ny = y + m.dy;
  return !insideMaze(nx, ny) || passable.contains(maze.at(nx, ny));
}

class Pilot {
 public:
  Pilot(HeadlessBackend& backend, std::int32_t tickLimit) : backend_(backend), limit_(tickLimit) {}

  void StartAttempt(Level& level) {
    level_ = &level;
    lastKey_ = 0;
    lastX_ = lastY_ = -1;
  }
  void EndAttempt() { level_ = nullptr; }

  // Called at every wait: the run loop's tick has not yet stepped the actors.
  void OnWait() {
    if (level_ == nullptr || level_->nibblot == nullptr) return;
    Level& level = *level_;
    if (level.tick >= limit_) {
      if (!gaveUp_) press(1);  // Esc, held: the attempt ends with RunQuit
      gaveUp_ = true;
      return;
    }
    const Actor& nibblot = *level.nibblot;
    if (!nibblot.IsCentred()) return;
    if (nibblot.x == lastX_ && nibblot.y == lastY_ && level.tick - lastTick_ < 8) return;
    lastX_ = nibblot.x, lastY_ = nibblot.y, lastTick_ = level.tick;
    const std::uint8_t key = Choose(level);
    if (key == lastKey_) return;
    lastKey_ = key;
    press(key);
    backend_.scheduleBytes(backend_.now(), {static_cast<std::uint8_t>(key | KeyRelease)});
  }

  bool gaveUp() const { return gaveUp_; }

 private:
  void press(std::uint8_t key) { backend_.scheduleBytes(backend_.now(), {key}); }

  // Steps the nearest roaming Mousnter needs to each cell; a large number when none roams.
  StepMap Threat(const Level& level) const {
    StepMap threat;
    threat.fill(1 << 20);
    std::array<int, MazeCells> queue;
    int head = 0, tail = 0;
    for (int i = 0; i < level.count; ++i) {
      const Actor* a = level.item(i);
      if (a == level.nibblot || a->HasBits(Actor::Caught)) continue;  // eyes harm nobody
      const int cell = cellIndex(a->x, a->y);
      if (threat[cell] == 0) continue;
      threat[cell] = 0;
      queue[tail++] = cell;
    }
    while (head < tail) {
      const int at = queue[head++];
      const int x = at / MazeRows, y = at % MazeRows;
      for (const Move& m : Moves) {
        if (!canStep(*level.maze, x, y, m, MousnterPassable)) continue;
        const int next = cellIndex(wrapX(x + m.dx), wrapY(y + m.dy));
        if (threat[next] <= threat[at] + 1) continue;
        threat[next] = threat[at] + 1;
        queue[tail++] = next;
      }
    }
    return threat;
  }

  std::uint8_t Choose(const Level& level) const {
    const MazeGrid& maze = *level.maze;
    const auto& nibblot = static_cast<const Nibblot&>(*level.nibblot);
    const bool powered = nibblot.HasBits(Actor::Powered) && nibblot.powerTimer > PowerSafeTicks;
    const StepMap threat = Threat(level);
    const int nx = nibblot.x, ny = nibblot.y;
    const int home = cellIndex(nx, ny);
    const bool pressed = !powered && threat[home] < PressedSteps;

    // Cheapest paths from Nibblot, where a cell that a Mousnter may reach first costs extra
    // and one a Mousnter is about to enter is never the first step.
    std::array<int, MazeCells> cost, steps;
    std::array<std::uint8_t, MazeCells> firstKey{};
    cost.fill(1 << 30);
    steps.fill(0);
    using Entry = std::pair<int, int>;  // cost, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[home] = 0;
    open.push({0, home});
    int best = -1, bestScore = 1 << 30;
    while (!open.empty()) {
      const auto [c, at] = open.top();
      open.pop();
      if (c != cost[at]) continue;
      if (c >= bestScore) break;
      const int x = at / MazeRows, y = at % MazeRows;
      if (at != home) {
        const TileCode code = maze.cells[at];
        int score = 1 << 30;
        if (code == TileFood) score = c;
        if (code == TileCracker) score = pressed ? c - CrackerPull : c;
        if (powered && nibblot.powerTimer > HuntTicks && threat[at] == 0 && steps[at] <= 6) {
          score = c - 3;  // a Mousnter close by, to be eaten
        }
        if (score < bestScore) bestScore = score, best = at;
      }
      for (const Move& m : Moves) {
        if (!canStep(maze, x, y, m, NibblotPassable)) continue;
        const int next = cellIndex(wrapX(x + m.dx), wrapY(y + m.dy));
        const int d = steps[at] + 1;
        int step = 1;
        if (!powered && threat[next] < d + SafetyMargin) {
          if (at == home && threat[next] <= 1) continue;
          step += DangerCost;
        }
        if (c + step >= cost[next]) continue;
        cost[next] = c + step;
        steps[next] = d;
        firstKey[next] = at == home ? m.key : firstKey[at];
        open.push({cost[next], next});
      }
    }
    // Go when the way is safe, or when its danger lies beyond the next few steps.
    if (best >= 0 && (cost[best] - steps[best] < DangerCost || threat[home] > FleeSteps)) {
      return firstKey[best];
    }

    // Otherwise away: to the open neighbour farthest from the Mousnters.
    std::uint8_t key = best >= 0 ? firstKey[best] : KeyStop;
    int farthest = -1;
    for (const Move& m : Moves) {
      if (!canStep(maze, nx, ny, m, NibblotPassable)) continue;
      const int t = threat[cellIndex(wrapX(nx + m.dx), wrapY(ny + m.dy))];
      if (t > farthest) farthest = t, key = m.key;
    }
    return key;
  }

  HeadlessBackend& backend_;
  std::int32_t limit_;
  Level* level_ = nullptr;
  std::uint8_t lastKey_ = 0;
  int lastX_ = -1, lastY_ = -1;
  std::int32_t lastTick_ = 0;
  bool gaveUp_ = false;
};

// The headless backend with the pilot looking in at each wait.
class PilotBackend : public HeadlessBackend {
 public:
  void sleepUntil(std::uint64_t time) override {
    HeadlessBackend::sleepUntil(time);
    if (pilot != nullptr) pilot->OnWait();
  }
  Pilot* pilot = nullptr;
};

}  // namespace

struct GamePilot::Steering {
  Steering(HeadlessBackend& backend, std::int32_t tickLimit) : pilot(backend, tickLimit) {}
  Pilot pilot;
  Level* level = nullptr;
};

GamePilot::GamePilot(HeadlessBackend& backend, std::int32_t tickLimit)
    : steering_(std::make_unique<Steering>(backend, tickLimit)) {}
GamePilot::~GamePilot() = default;

void GamePilot::onWait() {
  Level* now = levelInPlay();
  if (now != steering_->level) {
    if (steering_->level != nullptr) steering_->pilot.EndAttempt();
    if (now != nullptr) steering_->pilot.StartAttempt(*now);
    steering_->level = now;
  }
  if (now != nullptr) steering_->pilot.OnWait();
}

PilotResult playLevel(const LevelRecord& record, int levelIndex, std::uint32_t seed,
                      std::int32_t tickLimit) {
  const LevelSet savedSet = theLevelSet();
  resetCoreState();
  PilotBackend backend;
  backend.removeAudio();
  backend.skipFrameRecords();  // the pilot reads the level, not the pictures
  PilotResult result;
  {
    Machine machine(backend);
    MachineScope scope(machine);
    // Each tile a solid colour of its own, so the drawing does real work without world files.
    for (int i = 0; i < TileImageCount; ++i) tileImages[i].fill(static_cast<std::uint8_t>(100 + i));
    worldOne = levelIndex < 4;
    setBiosVideoMode(BiosModeGraphics);
    randomGenerator().Seed(seed);
    theLevelSet()[levelIndex] = record;

    Pilot pilot(backend, tickLimit);
    backend.pilot = &pilot;
    {
      GameLevel level(levelIndex);
      for (;;) {
        installKeyboard();
        pilot.StartAttempt(level);
        const std::int16_t outcome = level.Run();
        pilot.EndAttempt();
        removeKeyboard();
        if (outcome == RunCaught) ++result.caught;
        if (outcome != RunCaught) {
          result.cleared = outcome == RunCleared;
          break;
        }
        if (level.tick >= tickLimit) break;
      }
      result.ticks = level.tick;
      result.foodLeft = level.foodLeft;
    }
    // After the level is gone, as the game leaves the record: a bonus item puts its cell back.
    result.maze = theLevelSet()[levelIndex].maze;
    backend.pilot = nullptr;
  }
  resetCoreState();
  theLevelSet() = savedSet;
  return result;
}

}  // namespace nib::levels
