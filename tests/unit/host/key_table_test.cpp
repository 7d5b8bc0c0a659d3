// SPDX-License-Identifier: GPL-2.0-or-later
// HID usages to set-1 bytes: one row per key position, the Print Screen and Pause sequences.
#include "host/key_table.h"

#include <gtest/gtest.h>

#include "machine/bios_keyboard.h"
#include "program_state.h"

namespace nib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using KeyTable = ProgramStateTest;  // a Print Screen held in one test is gone in the next

// None of these three has a row in the big table below, because what they send is not one make
// byte and the same byte with its top bit set.
constexpr std::uint16_t PrintScreen = 0x46, Pause = 0x48, SysRq = 0x9A;
// The initialisers are positional: Shift first, then Ctrl, then Alt. Swapping fields in
// KeyModifiers would still compile but would silently change what each name means here.
constexpr KeyModifiers None{}, Shift{true, false, false}, Ctrl{false, true, false},
    Alt{false, false, true}, CtrlAlt{false, true, true}, ShiftAlt{true, false, true},
    All{true, true, true};

// Feeds one key event to the table and returns only the bytes that event appended. A Print Screen
// press is remembered between calls, so the order of calls within a test matters.
Bytes Event(std::uint16_t usage, bool down, bool repeat = false, KeyModifiers mods = None) {
  Bytes out{0x99};  // something already queued must stay in front
  appendScanBytes(usage, down, repeat, mods, out);
  EXPECT_EQ(out.front(), 0x99);
  return Bytes(out.begin() + 1, out.end());
}

// Usages 0x31 and 0x32 both give make 0x2B, so the mapping is not one to one and a scan byte
// cannot always be turned back into a single usage.
TEST_F(KeyTable, EveryKeyPosition) {
  struct Row {
    std::uint16_t usage;
    std::uint16_t make;  // E0 keys written E0xx
    const char* name;    // as SDL names the key
  } rows[] = {
      {0x29, 0x01, "Escape"},
      {0x1E, 0x02, "1"},
      {0x1F, 0x03, "2"},
      {0x20, 0x04, "3"},
      {0x21, 0x05, "4"},
      {0x22, 0x06, "5"},
      {0x23, 0x07, "6"},
      {0x24, 0x08, "7"},
      {0x25, 0x09, "8"},
      {0x26, 0x0A, "9"},
      {0x27, 0x0B, "0"},
      {0x2D, 0x0C, "-"},
      {0x2E, 0x0D, "="},
      {0x2A, 0x0E, "Backspace"},
      {0x2B, 0x0F, "Tab"},
      {0x14, 0x10, "Q"},
      {0x1A, 0x11, "W"},
      {0x08, 0x12, "E"},
      {0x15, 0x13, "R"},
      {0x17, 0x14, "T"},
      {0x1C, 0x15, "Y"},
      {0x18, 0x16, "U"},
      {0x0C, 0x17, "I"},
      {0x12, 0x18, "O"},
      {0x13, 0x19, "P"},
      {0x2F, 0x1A, "["},
      {0x30, 0x1B, "]"},
      {0x28, 0x1C, "Return"},
      {0xE0, 0x1D, "Left Ctrl"},
      {0x04, 0x1E, "A"},
      {0x16, 0x1F, "S"},
      {0x07, 0x20, "D"},
      {0x09, 0x21, "F"},
      {0x0A, 0x22, "G"},
      {0x0B, 0x23, "H"},
      {0x0D, 0x24, "J"},
      {0x0E, 0x25, "K"},
      {0x0F, 0x26, "L"},
      {0x33, 0x27, ";"},
      {0x34, 0x28, "'"},
      {0x35, 0x29, "`"},
      {0xE1, 0x2A, "Left Shift"},
      {0x31, 0x2B, "backslash"},
      {0x32, 0x2B, "#"},
      {0x1D, 0x2C, "Z"},
      {0x1B, 0x2D, "X"},
      {0x06, 0x2E, "C"},
      {0x19, 0x2F, "V"},
      {0x05, 0x30, "B"},
      {0x11, 0x31, "N"},
      {0x10, 0x32, "M"},
      {0x36, 0x33, ","},
      {0x37, 0x34, "."},
      {0x38, 0x35, "/"},
      {0xE5, 0x36, "Right Shift"},
      {0x55, 0x37, "Keypad *"},
      {0xE2, 0x38, "Left Alt"},
      {0x2C, 0x39, "Space"},
      {0x39, 0x3A, "CapsLock"},
      {0x3A, 0x3B, "F1"},
      {0x3B, 0x3C, "F2"},
      {0x3C, 0x3D, "F3"},
      {0x3D, 0x3E, "F4"},
      {0x3E, 0x3F, "F5"},
      {0x3F, 0x40, "F6"},
      {0x40, 0x41, "F7"},
      {0x41, 0x42, "F8"},
      {0x42, 0x43, "F9"},
      {0x43, 0x44, "F10"},
      {0x44, 0x57, "F11"},
      {0x45, 0x58, "F12"},
      {0x53, 0x45, "Numlock"},
      {0x47, 0x46, "ScrollLock"},
      {0x5F, 0x47, "Keypad 7"},
      {0x60, 0x48, "Keypad 8"},
      {0x61, 0x49, "Keypad 9"},
      {0x56, 0x4A, "Keypad -"},
      {0x5C, 0x4B, "Keypad 4"},
      {0x5D, 0x4C, "Keypad 5"},
      {0x5E, 0x4D, "Keypad 6"},
      {0x57, 0x4E, "Keypad +"},
      {0x59, 0x4F, "Keypad 1"},
      {0x5A, 0x50, "Keypad 2"},
      {0x5B, 0x51, "Keypad 3"},
      {0x62, 0x52, "Keypad 0"},
      {0x63, 0x53, "Keypad ."},
      {0x54, 0xE035, "Keypad /"},
      {0x58, 0xE01C, "Keypad Enter"},
      {0xE4, 0xE01D, "Right Ctrl"},
      {0xE6, 0xE038, "Right Alt"},
      {0x49, 0xE052, "Insert"},
      {0x4C, 0xE053, "Delete"},
      {0x4A, 0xE047, "Home"},
      {0x4D, 0xE04F, "End"},
      {0x4B, 0xE049, "PageUp"},
      {0x4E, 0xE051, "PageDown"},
      {0x52, 0xE048, "Up"},
      {0x51, 0xE050, "Down"},
      {0x50, 0xE04B, "Left"},
      {0x4F, 0xE04D, "Right"},
      {0x64, 0x56, "the 102nd key"},
      {0xE3, 0xE05B, "Left GUI"},
      {0xE7, 0xE05C, "Right GUI"},
      {0x65, 0xE05D, "Application"},
  };
  // A make above 0xFF carries the E0 prefix in its high byte. Keypad Enter, 0xE01C, is expected as
  // E0 1C on the press and E0 9C on the release; Escape, 0x01, as plain 01 and 81. Only the last
  // byte gets the release bit, never the prefix.
  for (const Row& r : rows) {
    const auto make = static_cast<std::uint8_t>(r.make & 0xFF);
    const Bytes down = r.make > 0xFF ? Bytes{0xE0, make} : Bytes{make};
    const Bytes up =
        r.make > 0xFF ? Bytes{0xE0, std::uint8_t(make | 0x80)} : Bytes{std::uint8_t(make | 0x80)};
    EXPECT_EQ(Event(r.usage, true), down) << r.name;
    EXPECT_EQ(Event(r.usage, false), up) << r.name;
    // A held key sends its make bytes again, with no release in between.
    EXPECT_EQ(Event(r.usage, true, true), down) << r.name << " repeat";
    // The modifiers never change what a key position sends.
    EXPECT_EQ(Event(r.usage, true, false, All), down) << r.name;
  }
}

// An unmapped usage must add nothing at all, not even a zero byte. 0x104 guards against cutting
// the usage to eight bits, which would turn it into 0x04, the A key. 0xE8 is one past the last
// mapped modifier.
TEST_F(KeyTable, KeysWithoutAPcCodeSendNothing) {
  struct Row {
    std::uint16_t usage;
    const char* name;
  } rows[] = {
      {0x00, "no key"},         {0x01, "roll-over error"}, {0x03, "undefined"}, {0x68, "F13"},
      {0x67, "keypad ="},       {0x87, "International1"},  {0x90, "LANG1"},     {0x7F, "Mute"},
      {0xE8, "past right GUI"}, {0x104, "past the page"},  {0xFFFF, "largest"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Event(r.usage, true), Bytes{}) << r.name;
    EXPECT_EQ(Event(r.usage, false), Bytes{}) << r.name;
  }
}

// The press already carries both halves: E1 1D 45 is followed by the same bytes with the release
// bit, E1 9D C5. Nothing is left for the release or a repeat to send.
TEST_F(KeyTable, PauseSendsItsWholeSequenceOnThePressOnly) {
  EXPECT_EQ(Event(Pause, true), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  EXPECT_EQ(Event(Pause, true, false, ShiftAlt), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  EXPECT_EQ(Event(Pause, true, false, Ctrl), (Bytes{0xE0, 0x46, 0xE0, 0xC6}));
  // Ctrl decides even when Shift and Alt are held too; those two alone leave the long sequence
  // unchanged, as the ShiftAlt line shows.
  EXPECT_EQ(Event(Pause, true, false, All), (Bytes{0xE0, 0x46, 0xE0, 0xC6}));
  EXPECT_EQ(Event(Pause, false), Bytes{});
  EXPECT_EQ(Event(Pause, false, false, Ctrl), Bytes{});
  EXPECT_EQ(Event(Pause, true, true), Bytes{});
}

// The press picks one of three forms, and repeat and release must keep to it whatever the
// modifiers have become. Otherwise the program would see a key go down that never comes up. Alt
// wins over Ctrl when both are held.
TEST_F(KeyTable, PrintScreenFollowsTheModifiersOfItsPress) {
  struct Row {
    const char* name;
    KeyModifiers pressMods, releaseMods;
    // In the unmodified form the release undoes the press in reverse order: E0 2A E0 37 going
    // down, E0 B7 E0 AA coming up.
    Bytes down, up;
  } rows[] = {
      {"alone", None, None, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Shift", Shift, Shift, {0xE0, 0x37}, {0xE0, 0xB7}},
      {"Ctrl", Ctrl, Ctrl, {0xE0, 0x37}, {0xE0, 0xB7}},
      {"Alt: SysRq", Alt, Alt, {0x54}, {0xD4}},
      {"Ctrl+Alt: SysRq", CtrlAlt, CtrlAlt, {0x54}, {0xD4}},
      {"Alt let go before the release", Alt, None, {0x54}, {0xD4}},
      {"Shift pressed after it", None, Shift, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Event(PrintScreen, true, false, r.pressMods), r.down) << r.name;
    // The repeat is given the release's modifiers on purpose: with Alt already let go it must
    // still send 54, not the four-byte form.
    EXPECT_EQ(Event(PrintScreen, true, true, r.releaseMods), r.down) << r.name << " repeat";
    // The release comes last because it also ends the remembered press, so the next row starts
    // with no key held.
    EXPECT_EQ(Event(PrintScreen, false, false, r.releaseMods), r.up) << r.name;
  }
  // A release whose press the desktop kept goes by the modifiers of the moment.
  EXPECT_EQ(Event(PrintScreen, false, false, Alt), Bytes{0xD4});
  // Some systems report Alt+Print Screen as SysRq.
  EXPECT_EQ(Event(SysRq, true, false, Alt), Bytes{0x54});
  EXPECT_EQ(Event(SysRq, false, false, Alt), Bytes{0xD4});
}

// Without the reset the release would follow the remembered Alt press and send D4. After it there
// is no press to follow, so the modifiers of the moment, none, choose the four-byte release.
TEST_F(KeyTable, AResetForgetsAHeldPrintScreen) {
  EXPECT_EQ(Event(PrintScreen, true, false, Alt), Bytes{0x54});
  resetKeyTableState();
  EXPECT_EQ(Event(PrintScreen, false), (Bytes{0xE0, 0xB7, 0xE0, 0xAA}));
}

// Runs the bytes through the BIOS keyboard code to prove that each sequence is complete. A prefix
// flag left set would make the next key be read as part of the old sequence.
TEST_F(KeyTable, SpecialSequencesLeaveTheBiosWithNothingPending) {
  struct Row {
    const char* name;
    std::uint16_t usage;
    // These only steer the choice of bytes; no Alt key is sent to the BIOS, so the SysRq row still
    // expects zero in flags17.
    KeyModifiers mods;
    std::uint8_t flags17, flags18;  // after press and release
    bool paused;
  } rows[] = {
      {"Pause", Pause, None, 0, Flags18Pause, true},
      {"Print Screen", PrintScreen, None, 0, 0, false},
      {"SysRq", SysRq, Alt, 0, 0, false},
      {"grey Up", 0x52, None, 0, 0, false},
      {"Num Lock", 0x53, None, Flags17NumLock, 0, false},
  };
  for (const Row& r : rows) {
    Bytes bytes;
    appendScanBytes(r.usage, true, false, r.mods, bytes);
    appendScanBytes(r.usage, false, false, r.mods, bytes);
    // A fresh keyboard for each row, so the pause left active by the first row cannot affect the
    // ones after it.
    BiosKeyboard kb;
    for (std::uint8_t b : bytes) kb.interrupt(b);
    EXPECT_EQ(kb.flags96 & (Flags96E0 | Flags96E1), 0) << r.name;
    // Num Lock is a toggle: one press and release from the cleared state leaves its flag set.
    EXPECT_EQ(kb.flags17, r.flags17) << r.name;
    EXPECT_EQ(kb.flags18, r.flags18) << r.name;
    // Pause stays active after the key is let go, since its release sends no bytes.
    EXPECT_EQ(kb.pauseActive(), r.paused) << r.name;
  }
}

// Every character a text field takes, typed by the key keyOfCharacter names (Shift held around it
// where it says so), reaches the BIOS as that character.
TEST_F(KeyTable, EveryPrintableCharacterHasTheKeyThatTypesIt) {
  constexpr std::uint16_t LeftShift = 0xE1;
  for (int c = 32; c < 127; ++c) {
    const CharacterKey key = keyOfCharacter(static_cast<char>(c));
    ASSERT_NE(key.usage, 0) << "character " << c;
    Bytes bytes;
    // The BIOS learns of Shift only from its scan bytes. The modifiers passed with an ordinary key
    // do not change what it sends, so without this press a shifted character would arrive
    // unshifted. For a capital A on usage 0x04 the whole stream is 2A 1E 9E AA.
    if (key.shift) appendScanBytes(LeftShift, true, false, None, bytes);
    appendScanBytes(key.usage, true, false, key.shift ? Shift : None, bytes);
    appendScanBytes(key.usage, false, false, key.shift ? Shift : None, bytes);
    if (key.shift) appendScanBytes(LeftShift, false, false, None, bytes);
    BiosKeyboard kb;
    for (std::uint8_t b : bytes) kb.interrupt(b);
    const auto word = kb.takeKey();
    ASSERT_TRUE(word.has_value()) << "character " << c;
    // The low byte of the key word is the character; the high byte is not checked here.
    EXPECT_EQ(*word & 0xFF, c) << "character " << c;
    // One character must queue exactly one key word: neither the releases nor Shift itself may add
    // another.
    EXPECT_FALSE(kb.keyWaiting()) << "character " << c;
  }
  // Usage 0 is the answer for a character no key types, the same value the loop above rejects.
  EXPECT_EQ(keyOfCharacter('\0').usage, 0);
}

}  // namespace
}  // namespace nib
