// SPDX-License-Identifier: GPL-2.0-or-later
// Soaks of the whole game under storms of keys: headless for a million ticks (the sanitizer
// builds run it too), and a short run on the threaded window backend with SDL's dummy video and
// disk audio drivers, keys pushed as SDL events from another thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "game/game_fixture.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "host/headless/headless_backend.h"
#include "host/sdl/sdl_window.h"
#include "level/maze.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "machine/runner.h"
#include "screen/font.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/bonus.h"
#include "world/distance_map.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

// A key of the storm: its make code, and whether it comes with the E0 prefix.
struct StormKey {
  std::uint8_t code;
  bool extended;
  int weight;
};
// The keys of play by their names in the game's tables, so that a key moved there moves here.
constexpr std::uint8_t ScanEnter = 0x1C;
constexpr StormKey StormKeys[] = {
    {DirUp, true, 12},     {DirDown, true, 12}, {DirLeft, true, 12}, {DirRight, true, 12},
    {DirKeyW, false, 4},   {DirKeyA, false, 4}, {DirKeyD, false, 4}, {DirKeyX, false, 4},
    {DirNone, false, 6},   {KeyF11, false, 3},  {KeyF12, false, 1},  {KeyP, false, 2},
    {KeyEsc, false, 1},  // rare
    {ScanEnter, false, 2},
};

// Draws keys with their weights, presses and releases at random times.
class Storm {
 public:
  explicit Storm(std::uint32_t seed) : random_(seed) {
    for (const StormKey& k : StormKeys) weights_.push_back(k.weight);
  }
  const StormKey& next() {
    return StormKeys[std::discrete_distribution<int>(weights_.begin(), weights_.end())(random_)];
  }
  std::uint64_t gapMicros() {
    return std::uniform_int_distribution<std::uint64_t>(2000, 400000)(random_);
  }
  std::uint64_t holdMicros() {
    return std::uniform_int_distribution<std::uint64_t>(0, 300000)(random_);
  }

 private:
  std::mt19937 random_;
  std::vector<int> weights_;
};

using GameSoakTest = GameDataTest;

TEST_F(GameSoakTest, AMillionTicksOfKeyStormsOnTheHeadlessMachine) {
  const std::uint64_t startTicks = TicksRun();
  int games = 0;
  for (std::uint32_t seed = 1; TicksRun() - startTicks < 1000000; ++seed) {
    SCOPED_TRACE("storm seed " + std::to_string(seed));
    resetProgramState();
    HeadlessBackend backend;
    if (seed % 3 == 0) backend.removeAudio();
    backend.setTimeOfDay(seed * 2654435761u);
    Storm storm(seed);
    std::uint64_t scheduledUntil = 0;
    // Keys ahead of the clock, a second at a time; every key wait gets one at once.
    backend.onPresent([&](const Display&) {
      while (scheduledUntil < backend.now() + 1000000) {
        scheduledUntil += storm.gapMicros();
        const StormKey& k = storm.next();
        const std::uint64_t release = scheduledUntil + storm.holdMicros();
        if (k.extended) {
          backend.scheduleBytes(scheduledUntil, {0xE0, k.code});
          backend.scheduleBytes(release, {0xE0, static_cast<std::uint8_t>(k.code | 0x80)});
        } else {
          backend.scheduleBytes(scheduledUntil, {k.code});
          backend.scheduleBytes(release, {static_cast<std::uint8_t>(k.code | 0x80)});
        }
      }
    });
    backend.onBlockedWait([&] { backend.bytesOnWait({0x39, 0xB9}); });
    const ProgramOutcome o = runProgram(backend, GameMain);
    ASSERT_EQ(o.exitCode, 0) << o.error;
    ASSERT_TRUE(o.endedInText);
    EXPECT_EQ(o.text[(1 * 80 + 1) * 2], 'N') << "the closing band's title on row 1";
    ++games;
  }
  std::printf("[ soak ] %d games, %llu ticks\n", games,
              static_cast<unsigned long long>(TicksRun() - startTicks));
}

// Pushes key events into SDL's queue as a keyboard would, from another thread.
void pushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

TEST_F(GameSoakTest, TheThreadedWindowBackendUnderAKeyStorm) {
  const std::string audio = (dir / "audio.raw").string();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
  std::atomic<bool> running{true};
  const auto type = [&running] {
    const SDL_Scancode keys[] = {SDL_SCANCODE_SPACE, SDL_SCANCODE_UP,    SDL_SCANCODE_DOWN,
                                 SDL_SCANCODE_LEFT,  SDL_SCANCODE_RIGHT, SDL_SCANCODE_F11,
                                 SDL_SCANCODE_P,     SDL_SCANCODE_SPACE, SDL_SCANCODE_F12};
    std::mt19937 random(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (running && std::chrono::steady_clock::now() < end) {
      const SDL_Scancode k = keys[random() % std::size(keys)];
      pushKey(k, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 120));
      pushKey(k, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
    }
    // Then Esc, held, until the game has ended.
    while (running) {
      pushKey(SDL_SCANCODE_ESCAPE, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  };
  // The typist types only while the program runs: it starts once SDL is up (the program thread
  // is started after SDL_Init), and stops before the window goes, so that it never pushes an
  // event into an event queue being made or taken down. runInWindow prints the closing band; it
  // goes with the test's output.
  const int code = runInWindow(WindowTitle, [&] {
    struct Typist {
      std::atomic<bool>& running;
      std::thread thread;
      ~Typist() {
        running = false;
        thread.join();
      }
    } typist{running, std::thread(type)};
    return GameMain();
  });
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(code, 0);
  EXPECT_GT(fs::file_size(audio), 48000u * 2) << "the audio device ran";
}

}  // namespace
}  // namespace nib
