// The window backend's two threads on SDL's dummy video driver: frames published, key events
// reaching the program in order, the program's end closing the window. Run under ThreadSanitizer
// in CI.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {
namespace {

// The event starts zeroed, so modifiers and repeat are 0 and the key is known by its scancode
// alone. SDL copies the event into its queue, so a local is enough.
void pushKey(SDL_Scancode code, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = code;
  SDL_PushEvent(&ev);
}

TEST(SdlWindow, KeysReachTheProgramThreadInOrderWhileFramesArePublished) {
  // Must come before SDL starts its video, which reads the driver name then.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  resetKeyboardState();
  static std::vector<std::uint16_t> typed;
  static std::vector<std::uint8_t> held;
  // Statics outlive a run, so a repeated test would otherwise find old entries.
  typed.clear();
  held.clear();
  std::atomic<bool> started{false};
  std::thread typist([&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pushKey(SDL_SCANCODE_LEFT, true);  // during play: seen in KeyState
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pushKey(SDL_SCANCODE_LEFT, false);
    // Gives the loop time to see the release and remove the handler, so that the next keys reach
    // biosReadKey.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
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
    // The tick limit makes a lost key a failed check, not an endless loop.
    for (int tick = 0; tick < 5000 && held.size() < 2; ++tick) {
      delay(1);
      putPixel13(static_cast<std::uint16_t>(tick % 320), 0, static_cast<std::uint8_t>(tick));
      // Only changes are recorded, so one press and release leave 1, 0 however many ticks pass.
      if (KeyState[0x4B] != last) held.push_back(last = KeyState[0x4B]);
    }
    removeKeyboard();
    setBiosVideoMode(BiosModeText);
    for (int i = 0; i < 3; ++i) typed.push_back(biosReadKey());
    return 0;
  });
  typist.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(held, (std::vector<std::uint8_t>{1, 0}));
  // Scan code in the high byte, ASCII in the low: 0x2368 is 0x23 with h.
  EXPECT_EQ(typed, (std::vector<std::uint16_t>{0x2368, 0x1769, 0x1C0D}));
}

}  // namespace
}  // namespace nib
