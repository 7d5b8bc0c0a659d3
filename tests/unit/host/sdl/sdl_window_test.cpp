// The window backend's two threads on SDL's dummy video driver: frames published, key events
// reaching the program in order, the program's end closing the window. Run under ThreadSanitizer
// in CI.
#include "host/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_mixer.h"
#include "host/sdl/sdl_backend.h"
#include "machine/machine.h"
#include "program_state.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {
namespace {

using SdlWindow = ProgramStateTest;

void pushKey(SDL_Scancode code, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = code;
  SDL_PushEvent(&ev);
}

TEST_F(SdlWindow, KeysReachTheProgramThreadInOrderWhileFramesArePublished) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  static std::vector<std::uint16_t> typed;
  static std::vector<std::uint8_t> held;
  typed.clear();
  held.clear();
  std::atomic<bool> started{false}, typing{false};
  std::thread typist([&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pushKey(SDL_SCANCODE_LEFT, true);  // during play: seen in KeyState
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pushKey(SDL_SCANCODE_LEFT, false);
    // The rest is typed for the BIOS, once the game's handler is gone: keys that came while it
    // was installed would be its own, and the reads below would wait for ever on a slow run.
    while (!typing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (SDL_Scancode c : {SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_RETURN}) {
      pushKey(c, true);
      pushKey(c, false);
    }
  });
  const int code = runInWindow("test", [&] {
    setBiosVideoMode(BiosModeGraphics);
    installKeyboard();
    started = true;
    std::uint8_t last = 0;
    for (int tick = 0; tick < 5000 && held.size() < 2; ++tick) {
      delay(1);
      putPixel13(static_cast<std::uint16_t>(tick % 320), 0, static_cast<std::uint8_t>(tick));
      if (KeyState[0x4B] != last) held.push_back(last = KeyState[0x4B]);
    }
    removeKeyboard();
    typing = true;
    setBiosVideoMode(BiosModeText);
    for (int i = 0; i < 3; ++i) typed.push_back(biosReadKey());
    return 0;
  });
  typist.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(held, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(typed, (std::vector<std::uint16_t>{0x2368, 0x1769, 0x1C0D}));
}

// What the benchmarks measure comes through the observer: the way chosen, the window's size, each
// publish in order, the presents of published frames, the key events the program took and the
// audio device's callbacks.
TEST_F(SdlWindow, AnObserverSeesTheWayTheFramesTheKeysAndTheAudio) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::string file = ::testing::TempDir() + "nibblot-observed.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  struct Seen final : WindowObserver {
    std::string way;
    int w = 0, h = 0;
    std::vector<std::uint64_t> published, presented;
    std::vector<double> cost;
    std::vector<std::uint64_t> queued;  // key events not taken yet
    std::size_t taken = 0;
    bool audioClosed = false;
    std::uint64_t callbacks = 0;
    void onPresenter(const std::string& name, const std::string&) override { way = name; }
    void onWindowSize(int width, int height) override {
      w = width;
      h = height;
    }
    void onPublish(std::uint64_t frame, std::uint64_t) override { published.push_back(frame); }
    void onKeyQueued(std::uint64_t at) override { queued.push_back(at); }
    void onKeysTaken(std::uint64_t) override {
      taken += queued.size();
      queued.clear();
    }
    void onPresent(std::uint64_t frame, double cpuMicros, std::uint64_t) override {
      presented.push_back(frame);
      cost.push_back(cpuMicros);
    }
    void onAudioClosed(std::uint64_t count, std::uint64_t) override {
      audioClosed = true;
      callbacks = count;
    }
  } seen;
  std::atomic<bool> drawn{false};
  std::thread typist([&] {
    while (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_A, false);
  });
  std::uint16_t typed = 0;
  const int code = runInWindow(
      "test",
      [&] {
        setBiosVideoMode(BiosModeGraphics);
        for (std::uint16_t x = 0; x < 30; ++x) {
          putPixel13(x, 0, 15);
          delay(20);
        }
        drawn = true;
        setBiosVideoMode(BiosModeText);
        typed = biosReadKey();
        return 0;
      },
      &seen);
  typist.join();
  unsetenv("SDL_AUDIODRIVER");
  std::remove(file.c_str());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(typed, 0x1E61);
  EXPECT_TRUE(seen.way == "cpu" || seen.way == "renderer") << seen.way;
  EXPECT_GT(seen.w, 0);
  EXPECT_GT(seen.h, 0);
  ASSERT_GE(seen.published.size(), 20u);
  for (std::size_t i = 0; i < seen.published.size(); ++i) EXPECT_EQ(seen.published[i], i + 1);
  ASSERT_FALSE(seen.presented.empty());
  for (std::size_t i = 0; i < seen.presented.size(); ++i) {
    EXPECT_GE(seen.presented[i], 1u);
    EXPECT_LE(seen.presented[i], seen.published.size());
    if (i > 0) {
      EXPECT_GE(seen.presented[i], seen.presented[i - 1]);
    }
    EXPECT_GE(seen.cost[i], 0.0);
  }
  // The press was taken before the read returned; the release may come after the end.
  EXPECT_GE(seen.taken, 1u);
  EXPECT_EQ(seen.taken + seen.queued.size(), 2u);
  EXPECT_TRUE(seen.audioClosed);
  EXPECT_GT(seen.callbacks, 0u);
}

// The window only hears of frames that show something new, so a wait that publishes the screen as
// it stands, or a game that redraws the same picture, costs no present.
TEST_F(SdlWindow, OnlyAFrameThatChangesSomethingIsPublished) {
  WindowShared shared;
  WindowObserver unobserved;
  SdlBackend backend(shared, unobserved);
  Display d;
  d.setMode(VideoMode::Graphics);
  backend.present(d);
  backend.present(d);
  EXPECT_EQ(shared.frameSequence, 1u);
  d.frame[1234] = 9;
  backend.present(d);
  backend.present(d);
  EXPECT_EQ(shared.frameSequence, 2u);
  EXPECT_EQ(shared.frame.memory[1234], 9);
  d.dac[30] = 1;  // a palette step of a fade
  backend.present(d);
  EXPECT_EQ(shared.frameSequence, 3u);
  EXPECT_EQ(shared.frame.dac[30], 1);
}

}  // namespace
}  // namespace nib

namespace nib {
namespace {

// The sound card's voice through the real SDL audio device, written to a file by SDL's disk
// driver.
TEST_F(SdlWindow, ASoundPlaysThroughTheAudioDevice) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::string file = ::testing::TempDir() + "nibblot-audio.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  bool hadAudio = false;
  const int code = runInWindow("test", [&hadAudio] {
    AudioMixer* audio = machine().audio();
    hadAudio = audio != nullptr;
    if (audio) {
      auto square = std::make_shared<std::vector<std::uint8_t>>();
      for (int i = 0; i < 4000; ++i) square->push_back(i / 20 % 2 ? 228 : 28);
      audio->playSample(square, 8000);
    }
    delay(400);
    return 0;
  });
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(hadAudio);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<std::int16_t> samples(48000);
  samples.resize(std::fread(samples.data(), 2, samples.size(), f));
  std::fclose(f);
  std::remove(file.c_str());
  int loud = 0;
  for (std::int16_t s : samples)
    loud += std::abs(s) > 90 * AudioMixer::VoiceGain;  // the square is +-100
  EXPECT_GT(loud, 1000) << samples.size() << " samples written";
}

}  // namespace
}  // namespace nib
