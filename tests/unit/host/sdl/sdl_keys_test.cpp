// SDL key events reach the key table as they are: scancodes as HID usages, SDL's modifier bits
// as the table's modifiers, and SDL's lock state for the BIOS.
#include "host/sdl/sdl_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "program_state.h"

namespace nib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using SdlKeys = ProgramStateTest;  // a Print Screen held in one test is gone in the next

// The last row holds only lock bits, which must not count as modifiers: Print Screen still sends
// its unmodified form.
TEST_F(SdlKeys, ScancodesAndModifiersPickTheBytes) {
  struct Row {
    SDL_Scancode sdl;
    std::uint16_t mods;
    Bytes down;
  } rows[] = {
      {SDL_SCANCODE_A, KMOD_NONE, {0x1E}},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, {0xE0, 0x4D}},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, {0xE0, 0x1C}},
      {SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, {0x56}},
      {SDL_SCANCODE_RGUI, KMOD_NONE, {0xE0, 0x5C}},
      {SDL_SCANCODE_PAUSE, KMOD_NONE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {SDL_SCANCODE_PAUSE, KMOD_RCTRL, {0xE0, 0x46, 0xE0, 0xC6}},
      {SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT, {0xE0, 0x37}},
      {SDL_SCANCODE_PRINTSCREEN, KMOD_RALT, {0x54}},
      {SDL_SCANCODE_PRINTSCREEN, KMOD_NUM | KMOD_CAPS, {0xE0, 0x2A, 0xE0, 0x37}},
  };
  for (const Row& r : rows) {
    Bytes out;
    // A plain cast is enough because SDL numbers its keyboard scancodes after the USB HID usages:
    // SDL_SCANCODE_A is 4, the usage of A.
    appendScanBytes(static_cast<std::uint16_t>(r.sdl), true, false, keyModifiersFromSdl(r.mods),
                    out);
    EXPECT_EQ(out, r.down) << SDL_GetScancodeName(r.sdl) << " with modifiers " << r.mods;
    // Rows press without releasing, so the reset keeps a Print Screen held in one row from
    // reaching the next.
    resetKeyTableState();
  }
}

// Left and right keys set the same flag, while the lock and GUI bits set none.
TEST_F(SdlKeys, ModifiersFromSdl) {
  struct Row {
    std::uint16_t sdl;
    bool shift, ctrl, alt;
  } rows[] = {
      {KMOD_NONE, false, false, false},
      {KMOD_LSHIFT, true, false, false},
      {KMOD_RSHIFT, true, false, false},
      {KMOD_LCTRL, false, true, false},
      {KMOD_RCTRL, false, true, false},
      {KMOD_LALT, false, false, true},
      {KMOD_RALT, false, false, true},
      {KMOD_NUM | KMOD_CAPS | KMOD_GUI, false, false, false},
      {KMOD_SHIFT | KMOD_CTRL | KMOD_ALT, true, true, true},
  };
  for (const Row& r : rows) {
    const KeyModifiers m = keyModifiersFromSdl(r.sdl);
    EXPECT_EQ(m.shift, r.shift) << r.sdl;
    EXPECT_EQ(m.ctrl, r.ctrl) << r.sdl;
    EXPECT_EQ(m.alt, r.alt) << r.sdl;
  }
}

TEST_F(SdlKeys, LockStateFromSdl) {
  // scroll starts out true and must come back false although KMOD_SCROLL is passed, so it has to
  // be written and cannot simply follow SDL's bit.
  bool num = false, caps = false, scroll = true;
  lockStateFromSdl(KMOD_NUM | KMOD_CAPS | KMOD_SCROLL, num, caps, scroll);
  EXPECT_TRUE(num);
  EXPECT_TRUE(caps);
  EXPECT_FALSE(scroll);
  // Both variables still hold true from the first call, so this shows that a missing lock bit
  // clears them. Shift is no lock and must not count as one.
  lockStateFromSdl(KMOD_SHIFT, num, caps, scroll);
  EXPECT_FALSE(num);
  EXPECT_FALSE(caps);
}

}  // namespace
}  // namespace nib
