// SPDX-License-Identifier: GPL-2.0-or-later
// Which keys are held: the game's own keyboard interrupt and the table it keeps; the BIOS key
// services for reading keys as characters while that interrupt is removed.
#pragma once

#include <array>
#include <cstdint>

namespace nib {

// Entry c is 1 while the last code seen for scan code c was a press.
extern std::array<std::uint8_t, 128> KeyState;

// Clears KeyState and makes keyboardInterrupt the keyboard handler.
void installKeyboard();
// Puts the remembered handler back; KeyState keeps its values.
void removeKeyboard();
bool keyboardInstalled();
// The handler: the BIOS sees every key unshifted, KeyState follows the byte, no character stays
// in the BIOS buffer.
void keyboardInterrupt();

// The scan code byte of the most recent key event (bit 7 set for a release).
std::uint8_t LastScanCode();

void flushBiosKeyBuffer();
bool biosKeyWaiting();
// Waits for a key and takes it out of the BIOS buffer: scan code * 256 + character.
std::uint16_t biosReadKey();

// Back to the start state: handler removed, KeyState zero. For tests.
void resetKeyboardState();

}  // namespace nib
