// SPDX-License-Identifier: GPL-2.0-or-later
// SDL scancodes to set-1 bytes: one row per key position, the Print Screen and Pause sequences.
#include "platform/sdl/sdl_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "platform/bios_keyboard.h"
#include "program_state.h"

namespace nib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using SdlKeys = ProgramStateTest;  // a Print Screen held in one test is gone in the next

// Returns only the bytes one key event adds. The 0x99 put in first shows that appendScanBytes
// appends to the queue and neither clears nor overwrites it, and it is stripped before the
// comparison. Any state that appendScanBytes keeps between calls carries over from one Event to
// the next, so the order of calls in a test counts.
Bytes Event(SDL_Scancode code, bool down, bool repeat = false, std::uint16_t mods = KMOD_NONE) {
  Bytes out{0x99};  // something already queued must stay in front
  appendScanBytes(code, down, repeat, mods, out);
  EXPECT_EQ(out.front(), 0x99);
  return Bytes(out.begin() + 1, out.end());
}

// Each row holds only the make code; the loop derives the press, release and repeat bytes from it.
// The two scancodes BACKSLASH and NONUSHASH share 0x2B, so the mapping cannot be inverted one to
// one.
TEST_F(SdlKeys, EveryKeyPosition) {
  struct Row {
    SDL_Scancode sdl;
    std::uint16_t make;  // E0 keys written E0xx
  } rows[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_3, 0x04},
      {SDL_SCANCODE_4, 0x05},
      {SDL_SCANCODE_5, 0x06},
      {SDL_SCANCODE_6, 0x07},
      {SDL_SCANCODE_7, 0x08},
      {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_E, 0x12},
      {SDL_SCANCODE_R, 0x13},
      {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_Y, 0x15},
      {SDL_SCANCODE_U, 0x16},
      {SDL_SCANCODE_I, 0x17},
      {SDL_SCANCODE_O, 0x18},
      {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_F, 0x21},
      {SDL_SCANCODE_G, 0x22},
      {SDL_SCANCODE_H, 0x23},
      {SDL_SCANCODE_J, 0x24},
      {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_APOSTROPHE, 0x28},
      {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_NONUSHASH, 0x2B},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_C, 0x2E},
      {SDL_SCANCODE_V, 0x2F},
      {SDL_SCANCODE_B, 0x30},
      {SDL_SCANCODE_N, 0x31},
      {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F2, 0x3C},
      {SDL_SCANCODE_F3, 0x3D},
      {SDL_SCANCODE_F4, 0x3E},
      {SDL_SCANCODE_F5, 0x3F},
      {SDL_SCANCODE_F6, 0x40},
      {SDL_SCANCODE_F7, 0x41},
      {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43},
      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_SCROLLLOCK, 0x46},
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_KP_9, 0x49},
      {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_KP_4, 0x4B},
      {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_6, 0x4D},
      {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_KP_1, 0x4F},
      {SDL_SCANCODE_KP_2, 0x50},
      {SDL_SCANCODE_KP_3, 0x51},
      {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_KP_DIVIDE, 0xE035},
      {SDL_SCANCODE_KP_ENTER, 0xE01C},
      {SDL_SCANCODE_RCTRL, 0xE01D},
      {SDL_SCANCODE_RALT, 0xE038},
      {SDL_SCANCODE_INSERT, 0xE052},
      {SDL_SCANCODE_DELETE, 0xE053},
      {SDL_SCANCODE_HOME, 0xE047},
      {SDL_SCANCODE_END, 0xE04F},
      {SDL_SCANCODE_PAGEUP, 0xE049},
      {SDL_SCANCODE_PAGEDOWN, 0xE051},
      {SDL_SCANCODE_UP, 0xE048},
      {SDL_SCANCODE_DOWN, 0xE050},
      {SDL_SCANCODE_LEFT, 0xE04B},
      {SDL_SCANCODE_RIGHT, 0xE04D},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_LGUI, 0xE05B},
      {SDL_SCANCODE_RGUI, 0xE05C},
      {SDL_SCANCODE_APPLICATION, 0xE05D},
  };
  for (const Row& r : rows) {
    const auto make = static_cast<std::uint8_t>(r.make & 0xFF);
    // A value above 0xFF marks an extended key, whose prefix goes out as a byte of its own: Up,
    // 0xE048, is pressed as E0 48.
    const Bytes down = r.make > 0xFF ? Bytes{0xE0, make} : Bytes{make};
    // A release is the make code with bit 7 set, and the E0 prefix stays as it is: Up is released
    // as E0 C8, Escape as 81.
    const Bytes up =
        r.make > 0xFF ? Bytes{0xE0, std::uint8_t(make | 0x80)} : Bytes{std::uint8_t(make | 0x80)};
    const char* name = SDL_GetScancodeName(r.sdl);
    EXPECT_EQ(Event(r.sdl, true), down) << name;
    EXPECT_EQ(Event(r.sdl, false), up) << name;
    // A held key sends its make bytes again, with no release in between, as a PC keyboard does.
    EXPECT_EQ(Event(r.sdl, true, true), down) << name << " repeat";
    // The modifiers never change what a key position sends.
    EXPECT_EQ(Event(r.sdl, true, false, KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_NUM), down)
        << name;
  }
}

// Both directions are checked, because a release without a code must not leave a stray byte such
// as 0x80 in the queue. Only the 0x99 that Event puts in may remain, which shows as an empty
// result.
TEST_F(SdlKeys, KeysWithoutAPcCodeSendNothing) {
  for (SDL_Scancode code :
       {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_INTERNATIONAL1,
        SDL_SCANCODE_LANG1, SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_MUTE, SDL_SCANCODE_MODE}) {
    EXPECT_EQ(Event(code, true), Bytes{}) << SDL_GetScancodeName(code);
    EXPECT_EQ(Event(code, false), Bytes{}) << SDL_GetScancodeName(code);
  }
}

// The six bytes hold both the make part, E1 1D 45, and the break part, E1 9D C5, so the release
// has nothing left to send. Shift and Alt make no difference to them.
TEST_F(SdlKeys, PauseSendsItsWholeSequenceOnThePressOnly) {
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, true), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, true, false, KMOD_SHIFT | KMOD_ALT),
            (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  // With either Ctrl key the press sends the Break code instead, E0 46 followed at once by its own
  // release E0 C6, so here too the later key release stays silent.
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, true, false, KMOD_LCTRL), (Bytes{0xE0, 0x46, 0xE0, 0xC6}));
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, true, false, KMOD_RCTRL), (Bytes{0xE0, 0x46, 0xE0, 0xC6}));
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, false), Bytes{});
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, false, false, KMOD_CTRL), Bytes{});
  // A repeat is dropped, unlike for ordinary keys: sending the sequence again would look like a
  // second Pause press.
  EXPECT_EQ(Event(SDL_SCANCODE_PAUSE, true, true), Bytes{});
}

// The form is chosen at the press and remembered until the release, so that the two always match.
// Alt gives the one-byte SysRq code, and wins over Ctrl; Shift or Ctrl alone gives the bare E0 37;
// with none of them a shift code, E0 2A, goes in front, and the release undoes the pair in reverse
// order.
TEST_F(SdlKeys, PrintScreenFollowsTheModifiersOfItsPress) {
  struct Row {
    const char* name;
    // Where these two differ, the row tells a remembered form from one worked out afresh: if Alt
    // is let go early, the release must still be D4 and not E0 B7.
    std::uint16_t pressMods, releaseMods;
    Bytes down, up;
  } rows[] = {
      {"alone", 0, 0, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Shift", KMOD_LSHIFT, KMOD_LSHIFT, {0xE0, 0x37}, {0xE0, 0xB7}},
      {"Ctrl", KMOD_RCTRL, KMOD_RCTRL, {0xE0, 0x37}, {0xE0, 0xB7}},
      {"Alt: SysRq", KMOD_LALT, KMOD_LALT, {0x54}, {0xD4}},
      {"Ctrl+Alt: SysRq", KMOD_CTRL | KMOD_ALT, KMOD_CTRL | KMOD_ALT, {0x54}, {0xD4}},
      {"Alt let go before the release", KMOD_RALT, 0, {0x54}, {0xD4}},
      {"Shift pressed after it", 0, KMOD_SHIFT, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
  };
  // Each row runs press, repeat, release in that order. The release ends the remembered press, so
  // the next row and the checks after the loop start with none held.
  for (const Row& r : rows) {
    EXPECT_EQ(Event(SDL_SCANCODE_PRINTSCREEN, true, false, r.pressMods), r.down) << r.name;
    // The repeat is given the later modifiers yet must send the bytes of the original press.
    EXPECT_EQ(Event(SDL_SCANCODE_PRINTSCREEN, true, true, r.releaseMods), r.down)
        << r.name << " repeat";
    EXPECT_EQ(Event(SDL_SCANCODE_PRINTSCREEN, false, false, r.releaseMods), r.up) << r.name;
  }
  // A release whose press the desktop kept goes by the modifiers of the moment.
  EXPECT_EQ(Event(SDL_SCANCODE_PRINTSCREEN, false, false, KMOD_ALT), Bytes{0xD4});
  // Some systems report Alt+Print Screen as SysRq.
  EXPECT_EQ(Event(SDL_SCANCODE_SYSREQ, true, false, KMOD_ALT), Bytes{0x54});
  // The SysRq scancode gives the same 54 and D4 bytes as Print Screen with Alt.
  EXPECT_EQ(Event(SDL_SCANCODE_SYSREQ, false, false, KMOD_ALT), Bytes{0xD4});
}

// Feeds the generated bytes to the BIOS keyboard model, which checks that the two sides agree: a
// sequence cut short or out of order would leave a prefix flag, a shift flag or a lock behind.
TEST_F(SdlKeys, SpecialSequencesLeaveTheBiosWithNothingPending) {
  struct Row {
    const char* name;
    SDL_Scancode sdl;
    std::uint16_t mods;
    // Whole flag bytes are compared, not single bits. For Pause flags17 must be 0, so the 1D and
    // 45 inside its sequence may count neither as Ctrl nor as Num Lock; for Print Screen the added
    // 2A must not leave Shift down.
    std::uint8_t flags17, flags18;  // after press and release
    bool paused;
  } rows[] = {
      {"Pause", SDL_SCANCODE_PAUSE, 0, 0, Flags18Pause, true},
      {"Print Screen", SDL_SCANCODE_PRINTSCREEN, 0, 0, 0, false},
      {"SysRq", SDL_SCANCODE_SYSREQ, KMOD_ALT, 0, 0, false},
      {"grey Up", SDL_SCANCODE_UP, 0, 0, 0, false},
      {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, 0, Flags17NumLock, 0, false},
  };
  for (const Row& r : rows) {
    Bytes bytes;
    appendScanBytes(r.sdl, true, false, r.mods, bytes);
    appendScanBytes(r.sdl, false, false, r.mods, bytes);
    // A new keyboard for each row, since the pause and the Num Lock state outlast the key's
    // release and would spill into the next row.
    BiosKeyboard kb;
    for (std::uint8_t b : bytes) kb.interrupt(b);
    // These bits are set while a byte after E0 or E1 is still awaited; one left over would change
    // the meaning of the next key.
    EXPECT_EQ(kb.flags96 & (Flags96E0 | Flags96E1), 0) << r.name;
    EXPECT_EQ(kb.flags17, r.flags17) << r.name;
    EXPECT_EQ(kb.flags18, r.flags18) << r.name;
    EXPECT_EQ(kb.pauseActive(), r.paused) << r.name;
  }
}

TEST_F(SdlKeys, LockStateFromSdl) {
  // Each variable starts opposite to what the first call must give, so a value left unwritten
  // shows up. Scroll Lock comes back false even with KMOD_SCROLL in the mask.
  bool num = false, caps = false, scroll = true;
  lockStateFromSdl(KMOD_NUM | KMOD_CAPS | KMOD_SCROLL, num, caps, scroll);
  EXPECT_TRUE(num);
  EXPECT_TRUE(caps);
  EXPECT_FALSE(scroll);
  // A mask without lock bits must clear both flags again: the results are assigned, not just
  // switched on.
  lockStateFromSdl(KMOD_SHIFT, num, caps, scroll);
  EXPECT_FALSE(num);
  EXPECT_FALSE(caps);
}

}  // namespace
}  // namespace nib
