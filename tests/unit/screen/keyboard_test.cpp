// SPDX-License-Identifier: GPL-2.0-or-later
// KeyState and the game's keyboard interrupt in front of the BIOS; the BIOS key services.
#include "screen/keyboard.h"

#include "machine_fixture.h"
#include "screen/timing.h"

namespace nib {
namespace {

class KeyboardTest : public MachineTest {
 protected:
  // Key bytes that arrive now; delivered at the next wait, as the interrupt would take them.
  void keys(std::initializer_list<std::uint8_t> bytes) {
    backend.scheduleBytes(machine.now(), bytes);
    machine.sleepUntil(machine.now() + 1);
  }
};

TEST_F(KeyboardTest, ScanBytesSetAndClearTheirEntries) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<int, int>> entries;  // scan code, expected value
    std::uint8_t last;
  } rows[] = {
      {"Esc press", {0x01}, {{1, 1}}, 0x01},
      {"Esc press and release", {0x01, 0x81}, {{1, 0}}, 0x81},
      {"grey Up: the E0 prefix releases entry 60h", {0xE0, 0x48}, {{0x60, 0}, {0x48, 1}}, 0x48},
      {"grey Up released", {0xE0, 0x48, 0xE0, 0xC8}, {{0x48, 0}}, 0xC8},
      {"the E1 prefix releases entry 61h", {0x61, 0xE1}, {{0x61, 0}}, 0xE1},
      {"typematic repeat keeps the key held", {0x4B, 0x4B, 0x4B}, {{0x4B, 1}}, 0x4B},
      {"keypad and grey arrows share entries", {0x4D, 0xE0, 0xCD}, {{0x4D, 0}}, 0xCD},
  };
  for (const Row& r : rows) {
    installKeyboard();
    for (std::uint8_t b : r.bytes) keys({b});
    for (auto [code, value] : r.entries) EXPECT_EQ(KeyState[code], value) << r.what;
    EXPECT_EQ(LastScanCode(), r.last) << r.what;
    removeKeyboard();
  }
}

TEST_F(KeyboardTest, InstallClearsTheTableRemoveKeepsIt) {
  installKeyboard();
  keys({0x1E});  // A held
  removeKeyboard();
  EXPECT_EQ(KeyState[0x1E], 1);
  keys({0x9E});  // released while removed: the table does not see it
  EXPECT_EQ(KeyState[0x1E], 1);
  EXPECT_EQ(LastScanCode(), 0x9E);
  installKeyboard();
  EXPECT_EQ(KeyState[0x1E], 0);
}

TEST_F(KeyboardTest, KeysTypedDuringPlayNeverReachTheBuffer) {
  installKeyboard();
  keys({0x1E, 0x9E, 0x1C, 0x9C});
  EXPECT_FALSE(biosKeyWaiting());
  removeKeyboard();
  EXPECT_FALSE(biosKeyWaiting());
}

TEST_F(KeyboardTest, TheBiosSeesEveryKeyUnshiftedWhileTheHandlerIsInstalled) {
  installKeyboard();
  keys({0x2A, 0x1E, 0x9E});  // Left Shift pressed during play and held, a typed
  removeKeyboard();
  keys({0x30, 0xB0});
  EXPECT_EQ(biosReadKey(), 0x3062);  // lower-case b: the BIOS forgot the Shift
}

TEST_F(KeyboardTest, WithTheHandlerRemovedTheBiosBuffersKeyCodes) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint16_t code;
  } rows[] = {
      {"a", {0x1E, 0x9E}, 0x1E61},
      {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41},
      {"Ctrl+a", {0x1D, 0x1E, 0x9E, 0x9D}, 0x1E01},
      {"Alt+a", {0x38, 0x1E, 0x9E, 0xB8}, 0x1E00},
      {"Enter", {0x1C, 0x9C}, 0x1C0D},
      {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, 0x4800},
      {"F1", {0x3B, 0xBB}, 0x3B00},
      {"Esc", {0x01, 0x81}, 0x011B},
  };
  for (const Row& r : rows) {
    for (std::uint8_t b : r.bytes) keys({b});
    EXPECT_TRUE(biosKeyWaiting()) << r.what;
    EXPECT_EQ(biosReadKey(), r.code) << r.what;
    EXPECT_FALSE(biosKeyWaiting()) << r.what;
  }
}

TEST_F(KeyboardTest, FlushEmptiesTheBuffer) {
  keys({0x1E, 0x9E, 0x30, 0xB0});
  EXPECT_TRUE(biosKeyWaiting());
  flushBiosKeyBuffer();
  EXPECT_FALSE(biosKeyWaiting());
}

TEST_F(KeyboardTest, ReadingAKeyWaitsForItToBeTyped) {
  backend.scheduleBytes(250000, {0x30, 0xB0});  // b, a quarter of a second in
  EXPECT_EQ(biosReadKey(), 0x3062);
  EXPECT_EQ(machine.now(), 250000u);
}

TEST_F(KeyboardTest, PauseFreezesTheProgramUntilTheNextKeyWithoutTheHandler) {
  backend.scheduleBytes(1000, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  backend.scheduleBytes(900000, {0x1E, 0x9E});  // the key that ends the pause is swallowed
  delay(5);
  EXPECT_EQ(machine.now(), 900000u);
  EXPECT_FALSE(biosKeyWaiting());
}

TEST_F(KeyboardTest, PauseDoesNotHoldWhileTheHandlerIsInstalled) {
  // The handler clears the BIOS flags, pause bit included, on the sequence's next byte.
  installKeyboard();
  backend.scheduleBytes(1000, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  backend.scheduleBytes(900000, {0x1E});
  delay(5);
  EXPECT_EQ(machine.now(), 5000u);
  EXPECT_EQ(LastScanCode(), 0xC5);
}

}  // namespace
}  // namespace nib
