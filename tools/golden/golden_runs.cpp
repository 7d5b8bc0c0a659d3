// SPDX-License-Identifier: GPL-2.0-or-later
// Recording the golden runs on the headless backend, and describing their replays.
#include "golden/golden_runs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "editor/editor_main.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "host/headless/headless_backend.h"
#include "host/headless/headless_replay.h"
#include "level/maze.h"
#include "levels/autopilot.h"
#include "machine/machine.h"
#include "world/core_state.h"
#include "world/data_folder.h"
#include "world/level.h"

namespace nib::golden {

namespace {

// A fixed time of day, so that the runs draw the same random numbers wherever they are made.
constexpr std::uint32_t SeedTime = 0x0C1E2D00;  // 12:30:45.00
constexpr std::uint8_t EscKey = 0x01;

using Bytes = std::vector<std::uint8_t>;

Bytes tap(std::uint8_t make) {
  return {make, static_cast<std::uint8_t>(make | 0x80)};
}
Bytes tapGrey(std::uint8_t make) {
  return {0xE0, make, 0xE0, static_cast<std::uint8_t>(make | 0x80)};
}
Bytes held(std::uint8_t modifier, const Bytes& inner) {
  Bytes bytes(inner.size() + 2);
  bytes.front() = modifier;
  std::copy(inner.begin(), inner.end(), bytes.begin() + 1);
  bytes.back() = static_cast<std::uint8_t>(modifier | 0x80);
  return bytes;
}

// The headless backend with the autopilot looking in at each wait. With `lastLevel` set, Esc
// ends the game once a level after it has started.
class PilotedBackend final : public HeadlessBackend {
 public:
  explicit PilotedBackend(std::int32_t ticks, int lastLevel = LevelCount)
      : pilot_(*this, ticks), lastLevel_(lastLevel) {}
  void sleepUntil(std::uint64_t time) override {
    HeadlessBackend::sleepUntil(time);
    if (levelIndex > lastLevel_ && levelInPlay() != nullptr) {
      if (!quitting_) scheduleBytes(now(), {EscKey});
      quitting_ = true;
      return;
    }
    pilot_.onWait();
  }

 private:
  levels::GamePilot pilot_;
  int lastLevel_;
  bool quitting_ = false;
};

// Every screen that waits for a key (the start, each level's number, the world change, the
// closing band) gets Enter; a screen that asks again and again ends the run.
void answerPrompts(PilotedBackend& backend) {
  auto prompts = std::make_shared<int>(0);
  backend.onBlockedWait([&backend, prompts] {
    if (++*prompts <= 64) backend.bytesOnWait(tap(0x1C));
  });
}

void record(const std::string& path, const std::string& program, const std::function<int()>& run,
            EndScreen endScreen, PilotedBackend& backend) {
  resetCoreState();
  resetGameState();
  backend.setTimeOfDay(SeedTime);
  backend.skipFrameRecords();
  RunSession session;
  session.recordPath = path;
  session.recordHeader.program = program;
  session.recordHeader.files = hashDataFiles(dataSetFiles());
  const ProgramOutcome outcome = runProgram(backend, run, endScreen, session);
  if (!outcome.recordError.empty()) throw std::runtime_error(outcome.recordError);
  if (!outcome.error.empty()) throw std::runtime_error(program + " stopped: " + outcome.error);
  std::fprintf(stderr, "%s: %llu ticks, %.1f s of play, exit %d\n", program.c_str(),
               static_cast<unsigned long long>(outcome.ticks),
               static_cast<double>(outcome.clock) / 1e6, outcome.exitCode);
  resetCoreState();
}

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

void recordLevel(const std::string& path, int level, std::int32_t ticks) {
  PilotedBackend backend(ticks, level);
  answerPrompts(backend);
  record(
      path, "nibblotgame", [level] { return GameMainFrom(level); }, EndScreen::Keep, backend);
}

void recordWholeGame(const std::string& path, std::int32_t ticks) {
  PilotedBackend backend(ticks);
  answerPrompts(backend);
  record(path, "nibblotgame", GameMain, EndScreen::Keep, backend);
}

int levelOfRun(const std::string& runName) {
  if (runName.rfind("level", 0) != 0 || runName.size() < 7) return -1;
  return std::stoi(runName.substr(5, 2)) - 1;
}

void recordEditor(const std::string& path) {
  PilotedBackend backend(3000);
  const Bytes right = tapGrey(0x4D), down = tapGrey(0x50), left = tapGrey(0x4B);
  const auto digit = [](int d) { return tap(static_cast<std::uint8_t>(d == 0 ? 0x0B : 0x01 + d)); };
  std::vector<Bytes> keys;
  const auto add = [&keys](const Bytes& k, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(k);
  };
  // Draw: tile 1 placed at a few cells, then a line of tile 2 in draw mode.
  add(right, 3);
  add(down, 2);
  add(digit(1));
  add(tap(0x1C));
  add(right, 2);
  add(tap(0x1C));
  add(digit(2));
  add(tapGrey(0x52));  // Insert: draw while moving
  add(down, 4);
  add(left, 3);
  add(tapGrey(0x52));
  // Name the file and save the level file.
  add(tap(0x3E));      // F4
  add(tap(0x0E), 12);  // Backspace over the old name
  // GOLDEN.VEL, typed with Shift held.
  const Bytes name = {0x22, 0x18, 0x26, 0x20, 0x12, 0x31, 0x34, 0x2F, 0x12, 0x26};
  for (const std::uint8_t make : name) add(make == 0x34 ? tap(make) : held(0x2A, tap(make)));
  add(tap(0x1C));
  add(tap(0x3C));  // F2
  // Change a cell, then load the saved file back over it.
  add(digit(0));
  add(tap(0x1C));
  add(tap(0x3D));  // F3
  // Test play, which the autopilot steers; then Alt-X.
  add(held(0x38, tap(0x14)));
  add(held(0x38, tap(0x2D)));
  // Each key arrives when the editor next waits for one.
  for (const Bytes& k : keys) backend.bytesOnWait(k);
  record(path, "leveledit", EditorMain, EndScreen::KeepOnError, backend);
}

std::vector<std::string> replayRows(const std::string& runName, const Session& session,
                                    std::uint64_t batchMicros,
                                    const std::vector<std::string>& files,
                                    std::string& difference) {
  resetCoreState();
  resetGameState();
  const bool game = session.header.program == "nibblotgame";
  const int first = std::max(levelOfRun(runName), 0);
  HeadlessReplay how;
  how.batchMicros = batchMicros;
  std::uint64_t sound = 0;
  const ProgramOutcome o =
      replayHeadless(game ? std::function<int()>([first] { return GameMainFrom(first); })
                          : std::function<int()>(EditorMain),
                     game ? EndScreen::Keep : EndScreen::KeepOnError, session, how, &sound);
  difference = o.replayDifference;
  std::vector<std::string> rows;
  rows.push_back(runName + " end ticks " + std::to_string(o.ticks) + " clock " +
                 std::to_string(o.clock) + " frames " + std::to_string(o.published) + " screen " +
                 hex(o.finalHash) + " sound " + hex(sound) + " exit " + std::to_string(o.exitCode));
  for (const std::string& name : files) {
    std::ifstream in(name, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rows.push_back(runName + " file " + name + " size " + std::to_string(bytes.size()) + " hash " +
                   hex(sessionHash(bytes)));
  }
  resetCoreState();
  return rows;
}

}  // namespace nib::golden
