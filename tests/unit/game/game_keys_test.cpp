// SPDX-License-Identifier: GPL-2.0-or-later
// The table of play keys against what the world does with every scan code: a key the world acts
// on is in the table, and each key in it does what the table says and nothing else does anything.
#include "game/game_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/timing.h"
#include "world/nibblot.h"
#include "world/world_fixture.h"

namespace nib {
namespace {

const PlayKey* playKey(int scanCode) {
  for (const PlayKey& key : PlayKeys) {
    if (key.scanCode == scanCode) return &key;
  }
  return nullptr;
}

TEST(PlayKeyTable, SteersExactlyWithTheKeysItNamesForSteering) {
  const struct {
    std::string_view what;
    std::uint8_t direction;
  } steering[] = {{"steer up", DirUp},
                  {"steer down", DirDown},
                  {"steer left", DirLeft},
                  {"steer right", DirRight},
                  {"stop", DirNone}};
  for (int code = 0; code < 128; ++code) {
    SCOPED_TRACE(code);
    std::uint8_t expected = NoRequest;
    if (const PlayKey* key = playKey(code)) {
      for (const auto& s : steering) {
        if (s.what == key->what) expected = s.direction;
      }
    }
    EXPECT_EQ(RequestedDirection(static_cast<std::uint8_t>(code)), expected);
    EXPECT_EQ(RequestedDirection(static_cast<std::uint8_t>(code | 0x80)), expected)
        << "a release reads like the press";
  }
}

// Records the bonus rolls.
class RollingLevel : public Level {
 public:
  using Level::Level;
  void TrySpawnBonus() override { ++rolls; }
  int rolls = 0;
};

int pauses = 0;

using PlayKeyRun = WorldTest;

TEST_F(PlayKeyRun, EveryOtherScanCodeDoesNothingInTheRunLoop) {
  MazeGrid maze = mazeFromText({"#####", "#N..#", "#####"});
  PauseHook = [] { ++pauses; };
  for (int code = 1; code < 128; ++code) {
    SCOPED_TRACE(code);
    installKeyboard();
    RollingLevel level(LevelCapacity, maze);
    level.ScanMaze();
    level.AddActor(std::make_unique<TestActor>(level, level.nibblotHome, DirNone), true);
    pauses = 0;
    tickZero = machine.now();
    keysAtTick(2, {static_cast<std::uint8_t>(code)});
    keysAtTick(5, {static_cast<std::uint8_t>(code | 0x80)});
    keysAtTick(8, {KeyEsc});
    const std::int16_t result = level.Run();
    // A run that ended early leaves its later key events behind: they must not reach the next.
    delay(10);

    std::vector<std::string> did;
    if (result == RunCleared) did.push_back("clear the level");
    if (result == RunQuit && level.tick < 8) did.push_back("give up");
    if (pauses > 0) did.push_back("pause");
    if (level.rolls > 1) did.push_back("try for a bonus");  // the timer rolls once at the start
    const PlayKey* key = playKey(code);
    const bool steers = key != nullptr && RequestedDirection(key->scanCode) != NoRequest;
    std::vector<std::string> expected;
    if (key != nullptr && !steers) expected.push_back(std::string(key->what));
    EXPECT_EQ(did, expected) << "ended at tick " << level.tick << " with " << result;
  }
  PauseHook = nullptr;
}

}  // namespace
}  // namespace nib
