// Gamepads as the keyboard keys they stand for, driven through SDL's virtual joystick: the
// mapping, the stick, hot-plugging, the typematic repeat, and a pad in the real window feeding
// the program's BIOS and KeyState.
#include "host/sdl/sdl_gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/sdl_window.h"
#include "program_state.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {
namespace {

using Bytes = std::vector<std::uint8_t>;

int attachPad() {
  return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                   SDL_CONTROLLER_BUTTON_MAX, 0);
}

// One virtual pad and the Gamepads that watch it, on SDL without video.
class GamepadTest : public ProgramStateTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    pads = std::make_unique<Gamepads>();
    plugIn();
  }
  void TearDown() override {
    pads.reset();
    if (SDL_JoystickIsVirtual(index)) SDL_JoystickDetachVirtual(index);
    if (joystick) SDL_JoystickClose(joystick);
    SDL_Quit();
  }
  void plugIn() {
    index = attachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    take();
  }
  // The bytes of the pad events that came since the last call.
  Bytes take(int forMs = 0) {
    Bytes out;
    const Uint32 until = SDL_GetTicks() + static_cast<Uint32>(forMs);
    do {
      SDL_PumpEvents();
      for (SDL_Event ev; SDL_PollEvent(&ev);) pads->handle(ev, out);
      if (forMs > 0) SDL_Delay(2);
    } while (SDL_GetTicks() < until);
    return out;
  }
  Bytes button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    return take();
  }
  Bytes stick(int x, int y) {
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    return take();
  }

  std::unique_ptr<Gamepads> pads;
  int index = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadTest, ButtonsGiveTheirKeysMakeAndBreakCodes) {
  struct Case {
    SDL_GameControllerButton button;
    Bytes down, up;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_CONTROLLER_BUTTON_A, {0x39}, {0xB9}},
      {SDL_CONTROLLER_BUTTON_START, {0x19}, {0x99}},
      {SDL_CONTROLLER_BUTTON_BACK, {0x01}, {0x81}},
      {SDL_CONTROLLER_BUTTON_B, {}, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    EXPECT_EQ(button(c.button, true), c.down);
    EXPECT_EQ(button(c.button, false), c.up);
  }
}

TEST_F(GamepadTest, TheStickLeansIntoOneArrowAtATime) {
  EXPECT_EQ(stick(-30000, 0), (Bytes{0xE0, 0x4B})) << "left";
  EXPECT_EQ(stick(-14000, 0), Bytes{}) << "still left between the two thresholds";
  EXPECT_EQ(stick(-10000, 0), (Bytes{0xE0, 0xCB})) << "let go under the release threshold";
  EXPECT_EQ(stick(-14000, 0), Bytes{}) << "not pressed again under the press threshold";
  EXPECT_EQ(stick(0, 20000), (Bytes{0xE0, 0x50})) << "down";
  EXPECT_EQ(stick(21000, 20000), Bytes{}) << "near the diagonal the arrow stays";
  EXPECT_EQ(stick(26000, 20000), (Bytes{0xE0, 0xD0, 0xE0, 0x4D})) << "right clearly stronger";
  EXPECT_EQ(stick(26000, -32768), (Bytes{0xE0, 0xCD, 0xE0, 0x48})) << "over to up";
  EXPECT_EQ(stick(0, 0), (Bytes{0xE0, 0xC8}));
}

TEST_F(GamepadTest, DPadAndStickOnTheSameArrowGiveOnePressAndOneRelease) {
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), (Bytes{0xE0, 0x4B}));
  EXPECT_EQ(stick(-30000, 0), Bytes{});
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), Bytes{}) << "the stick still holds it";
  EXPECT_EQ(stick(0, 0), (Bytes{0xE0, 0xCB}));
}

TEST_F(GamepadTest, AnUnpluggedPadLetsGoOfItsKeysAndANewOneWorks) {
  button(SDL_CONTROLLER_BUTTON_A, true);
  button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  SDL_JoystickDetachVirtual(index);
  EXPECT_EQ(take(), (Bytes{0xB9, 0xE0, 0xC8}));
  plugIn();
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_START, true), (Bytes{0x19}));
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_START, false), (Bytes{0x99}));
}

TEST_F(GamepadTest, AHeldButtonRepeatsItsMakeCodeLikeAKey) {
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), (Bytes{0xE0, 0x4D}));
  EXPECT_EQ(take(static_cast<int>(Gamepads::RepeatDelayMs) - 200), Bytes{}) << "too early";
  const Bytes repeats = take(700);
  ASSERT_GE(repeats.size(), 4u) << "no repeats after the delay";
  for (std::size_t i = 0; i + 1 < repeats.size(); i += 2) {
    EXPECT_EQ(repeats[i], 0xE0);
    EXPECT_EQ(repeats[i + 1], 0x4D);
  }
  // A newer key takes the repeat over, as on a keyboard; letting it go ends the repeats.
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A, true), (Bytes{0x39}));
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A, false), (Bytes{0xB9}));
  EXPECT_EQ(take(static_cast<int>(Gamepads::RepeatDelayMs) + 200), Bytes{});
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), (Bytes{0xE0, 0xCD}));
}

// Waits until `done` holds, for at most ten seconds.
template <typename F>
void waitFor(F done) {
  for (int i = 0; i < 10000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The window plugs in a pad while the program runs: its D-pad is seen in KeyState during play
// and its buttons are read as keys by the BIOS on a waiting screen. A virtual pad reports states,
// not events, so each button is held until the program has seen it.
using SdlWindowGamepad = ProgramStateTest;

TEST_F(SdlWindowGamepad, APadPluggedInWhileTheProgramRunsTypesItsKeys) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The dummy video driver's window never has the focus, without which SDL holds pad events back.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  static std::vector<std::uint16_t> typed;
  static std::vector<std::uint8_t> held;
  typed.clear();
  held.clear();
  std::atomic<bool> started{false}, typing{false};
  std::atomic<std::size_t> heldSeen{0}, typedSeen{0};
  std::thread player([&] {
    waitFor([&] { return started.load(); });
    const int index = attachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    ASSERT_NE(j, nullptr);
    // A button held as the pad is opened would be part of its first state, not a press.
    waitFor([&] { return SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(j)) != nullptr; });
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    waitFor([&] { return heldSeen >= 1; });
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    waitFor([&] { return typing.load(); });
    std::size_t n = 0;
    for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
                   SDL_CONTROLLER_BUTTON_DPAD_UP}) {
      SDL_JoystickSetVirtualButton(j, b, 1);
      waitFor([&] { return typedSeen > n; });
      SDL_JoystickSetVirtualButton(j, b, 0);
      ++n;
    }
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(index);  // unplugged before SDL quits, so nothing of it is left
  });
  const int code = runInWindow("test", [&] {
    setBiosVideoMode(BiosModeGraphics);
    installKeyboard();
    started = true;
    std::uint8_t last = 0;
    for (int tick = 0; tick < 20000 && held.size() < 2; ++tick) {
      delay(1);
      if (KeyState[0x4B] != last) held.push_back(last = KeyState[0x4B]);
      heldSeen = held.size();
    }
    removeKeyboard();
    typing = true;
    setBiosVideoMode(BiosModeText);
    for (int i = 0; i < 4; ++i) {
      typed.push_back(biosReadKey());
      typedSeen = typed.size();
    }
    return 0;
  });
  player.join();
  unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(held, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(typed, (std::vector<std::uint16_t>{0x3920, 0x1970, 0x011B, 0x4800}));
}

}  // namespace
}  // namespace nib
