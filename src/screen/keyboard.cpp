// The game's keyboard interrupt, chained in front of the BIOS handler of the machine.
#include "screen/keyboard.h"

#include "machine/machine.h"

namespace nib {

std::array<std::uint8_t, 128> KeyState{};

namespace {
// The handler that was current before installKeyboard; null while ours is not installed.
Machine::InterruptHandler previousHandler = nullptr;
}  // namespace

void installKeyboard() {
  KeyState.fill(0);
  Machine& m = machine();
  if (previousHandler == nullptr) previousHandler = m.keyboardVector;
  m.keyboardVector = keyboardInterrupt;
}

void removeKeyboard() {
  if (previousHandler == nullptr) return;
  machine().keyboardVector = previousHandler;
  previousHandler = nullptr;
}

bool keyboardInstalled() {
  return previousHandler != nullptr;
}

void keyboardInterrupt() {
  Machine& m = machine();
  m.bios.clearShiftFlags();
  if (previousHandler != nullptr) previousHandler();
  const std::uint8_t byte = m.port60;
  KeyState[byte & 0x7F] = byte < 0x80 ? 1 : 0;
  m.bios.flush();
}

std::uint8_t LastScanCode() {
  return machine().port60;
}

void flushBiosKeyBuffer() {
  machine().bios.flush();
}

bool biosKeyWaiting() {
  Machine& m = machine();
  m.service();
  return m.bios.keyWaiting();
}

std::uint16_t biosReadKey() {
  Machine& m = machine();
  m.service();
  for (;;) {
    if (auto key = m.bios.takeKey()) return *key;
    m.waitForKeyBytes();
  }
}

void resetKeyboardState() {
  previousHandler = nullptr;  // a new machine starts with the BIOS handler in its vector
  KeyState.fill(0);
}

}  // namespace nib
