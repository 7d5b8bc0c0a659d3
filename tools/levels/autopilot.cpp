// The autopilot: a headless backend that, at each wait of the run loop, looks at the level and
// presses the key of the next step. Decisions fall only where Nibblot reads its keys, at cell
// centres.
#include "levels/autopilot.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "levels/maze_paths.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/memory.h"
#include "screen/video.h"
#include "screen/world.h"
#include "world/distance_map.h"
#include "world/game_level.h"
#include "world/level.h"
#include "world/mousnter.h"
#include "world/nibblot.h"
#include "world/random.h"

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

    // Breadth first from Nibblot through cells it reaches before any Mousnter can.
    StepMap steps;
    steps.fill(Unreached);
    std::array<std::uint8_t, MazeCells> firstKey{};
    std::array<int, MazeCells> queue;
    int head = 0, tail = 0;
    steps[cellIndex(nx, ny)] = 0;
    queue[tail++] = cellIndex(nx, ny);
    int best = -1;
    while (head < tail && best < 0) {
      const int at = queue[head++];
      const int x = at / MazeRows, y = at % MazeRows;
      for (const Move& m : Moves) {
        if (!canStep(maze, x, y, m, NibblotPassable)) continue;
        const int next = cellIndex(wrapX(x + m.dx), wrapY(y + m.dy));
        if (steps[next] != Unreached) continue;
        const int d = steps[at] + 1;
        if (!powered && threat[next] < d + SafetyMargin) continue;
        steps[next] = d;
        firstKey[next] = at == cellIndex(nx, ny) ? m.key : firstKey[at];
        const TileCode code = maze.cells[next];
        if (code == TileFood || code == TileCracker) {
          best = next;
          break;
        }
        queue[tail++] = next;
      }
    }
    if (best >= 0) return firstKey[best];

    // Nothing safe to eat: step to the open neighbour farthest from the Mousnters, or stand
    // where Nibblot is when that is farther still.
    std::uint8_t key = KeyStop;
    int farthest = threat[cellIndex(nx, ny)];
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

void resetProgramState() {
  resetKeyboardState();
  resetPixelProcs();
  resetHeapModel();
  resetWorld();
  resetDistanceMaps();
  resetRandom();
  resetPauseHook();
}

}  // namespace

PilotResult playLevel(const LevelRecord& record, int levelIndex, std::uint32_t seed,
                      std::int32_t tickLimit) {
  const LevelSet savedSet = theLevelSet();
  resetProgramState();
  PilotBackend backend;
  backend.removeAudio();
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
    backend.pilot = nullptr;
  }
  resetProgramState();
  theLevelSet() = savedSet;
  return result;
}

}  // namespace nib::levels
