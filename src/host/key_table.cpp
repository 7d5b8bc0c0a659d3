// SPDX-License-Identifier: GPL-2.0-or-later
// Set-1 scan codes by USB HID usage, the US 101/102-key layout by position.
#include "host/key_table.h"

#include "machine/bios_keyboard.h"

namespace nib {

namespace {

// Usages the translation treats apart from the table.
constexpr std::uint16_t UsagePrintScreen = 0x46;
constexpr std::uint16_t UsagePause = 0x48;
constexpr std::uint16_t UsageSysReq = 0x9A;

struct Mapping {
  std::uint16_t usage;
  std::uint8_t make;
  bool e0;
};

constexpr Mapping Mappings[] = {
    {0x29, 0x01, false},  // Escape
    {0x1E, 0x02, false},  // 1
    {0x1F, 0x03, false},  // 2
    {0x20, 0x04, false},  // 3
    {0x21, 0x05, false},  // 4
    {0x22, 0x06, false},  // 5
    {0x23, 0x07, false},  // 6
    {0x24, 0x08, false},  // 7
    {0x25, 0x09, false},  // 8
    {0x26, 0x0A, false},  // 9
    {0x27, 0x0B, false},  // 0
    {0x2D, 0x0C, false},  // -
    {0x2E, 0x0D, false},  // =
    {0x2A, 0x0E, false},  // Backspace
    {0x2B, 0x0F, false},  // Tab
    {0x14, 0x10, false},  // Q
    {0x1A, 0x11, false},  // W
    {0x08, 0x12, false},  // E
    {0x15, 0x13, false},  // R
    {0x17, 0x14, false},  // T
    {0x1C, 0x15, false},  // Y
    {0x18, 0x16, false},  // U
    {0x0C, 0x17, false},  // I
    {0x12, 0x18, false},  // O
    {0x13, 0x19, false},  // P
    {0x2F, 0x1A, false},  // [
    {0x30, 0x1B, false},  // ]
    {0x28, 0x1C, false},  // Enter
    {0xE0, 0x1D, false},  // left Ctrl
    {0x04, 0x1E, false},  // A
    {0x16, 0x1F, false},  // S
    {0x07, 0x20, false},  // D
    {0x09, 0x21, false},  // F
    {0x0A, 0x22, false},  // G
    {0x0B, 0x23, false},  // H
    {0x0D, 0x24, false},  // J
    {0x0E, 0x25, false},  // K
    {0x0F, 0x26, false},  // L
    {0x33, 0x27, false},  // ;
    {0x34, 0x28, false},  // '
    {0x35, 0x29, false},  // `
    {0xE1, 0x2A, false},  // left Shift
    {0x31, 0x2B, false},  // backslash
    {0x32, 0x2B, false},  // the key left of Enter on a 102-key board
    {0x1D, 0x2C, false},  // Z
    {0x1B, 0x2D, false},  // X
    {0x06, 0x2E, false},  // C
    {0x19, 0x2F, false},  // V
    {0x05, 0x30, false},  // B
    {0x11, 0x31, false},  // N
    {0x10, 0x32, false},  // M
    {0x36, 0x33, false},  // ,
    {0x37, 0x34, false},  // .
    {0x38, 0x35, false},  // /
    {0xE5, 0x36, false},  // right Shift
    {0x55, 0x37, false},  // keypad *
    {0xE2, 0x38, false},  // left Alt
    {0x2C, 0x39, false},  // Space
    {0x39, 0x3A, false},  // Caps Lock
    {0x3A, 0x3B, false},  // F1
    {0x3B, 0x3C, false},  // F2
    {0x3C, 0x3D, false},  // F3
    {0x3D, 0x3E, false},  // F4
    {0x3E, 0x3F, false},  // F5
    {0x3F, 0x40, false},  // F6
    {0x40, 0x41, false},  // F7
    {0x41, 0x42, false},  // F8
    {0x42, 0x43, false},  // F9
    {0x43, 0x44, false},  // F10
    {0x53, 0x45, false},  // Num Lock
    {0x47, 0x46, false},  // Scroll Lock
    {0x5F, 0x47, false},  // keypad 7
    {0x60, 0x48, false},  // keypad 8
    {0x61, 0x49, false},  // keypad 9
    {0x56, 0x4A, false},  // keypad -
    {0x5C, 0x4B, false},  // keypad 4
    {0x5D, 0x4C, false},  // keypad 5
    {0x5E, 0x4D, false},  // keypad 6
    {0x57, 0x4E, false},  // keypad +
    {0x59, 0x4F, false},  // keypad 1
    {0x5A, 0x50, false},  // keypad 2
    {0x5B, 0x51, false},  // keypad 3
    {0x62, 0x52, false},  // keypad 0
    {0x63, 0x53, false},  // keypad .
    {0x64, 0x56, false},  // the key right of left Shift on a 102-key board
    {0x44, 0x57, false},  // F11
    {0x45, 0x58, false},  // F12
    {0x58, 0x1C, true},   // keypad Enter
    {0xE4, 0x1D, true},   // right Ctrl
    {0x54, 0x35, true},   // keypad /
    {0xE6, 0x38, true},   // right Alt
    {0x4A, 0x47, true},   // Home
    {0x52, 0x48, true},   // Up
    {0x4B, 0x49, true},   // Page Up
    {0x50, 0x4B, true},   // Left
    {0x4F, 0x4D, true},   // Right
    {0x4D, 0x4F, true},   // End
    {0x51, 0x50, true},   // Down
    {0x4E, 0x51, true},   // Page Down
    {0x49, 0x52, true},   // Insert
    {0x4C, 0x53, true},   // Delete
    {0xE3, 0x5B, true},   // left GUI
    {0xE7, 0x5C, true},   // right GUI
    {0x65, 0x5D, true},   // Application
};

// The three Print Screen sequences; the keyboard picks one by the modifiers held.
enum class PrintForm { None, Plain, Modified, SysRq };

PrintForm PrintFormFor(KeyModifiers mods) {
  if (mods.alt) return PrintForm::SysRq;
  if (mods.shift || mods.ctrl) return PrintForm::Modified;
  return PrintForm::Plain;
}

// The form of the Print Screen key held down, so that its repeats and release match the press
// even when the modifiers changed meanwhile. Only the device thread translates keys.
PrintForm heldPrintForm = PrintForm::None;

void AppendPrintScreen(PrintForm form, bool down, std::vector<std::uint8_t>& out) {
  switch (form) {
    case PrintForm::SysRq:
      out.push_back(down ? 0x54 : 0xD4);
      return;
    case PrintForm::Modified:
      out.insert(out.end(), {0xE0, std::uint8_t(down ? 0x37 : 0xB7)});
      return;
    default:
      if (down) {
        out.insert(out.end(), {0xE0, 0x2A, 0xE0, 0x37});
      } else {
        out.insert(out.end(), {0xE0, 0xB7, 0xE0, 0xAA});
      }
      return;
  }
}

}  // namespace

void resetKeyTableState() {
  heldPrintForm = PrintForm::None;
}

void appendScanBytes(std::uint16_t hidUsage, bool down, bool repeat, KeyModifiers mods,
                     std::vector<std::uint8_t>& out) {
  switch (hidUsage) {
    case UsagePause:
      // The keyboard sends all of it at the press, no release and no repeat.
      if (!down || repeat) return;
      if (mods.ctrl) {
        out.insert(out.end(), {0xE0, 0x46, 0xE0, 0xC6});
      } else {
        out.insert(out.end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
      }
      return;
    case UsagePrintScreen: {
      if (heldPrintForm == PrintForm::None || (down && !repeat)) {
        heldPrintForm = PrintFormFor(mods);
      }
      AppendPrintScreen(heldPrintForm, down, out);
      if (!down) heldPrintForm = PrintForm::None;
      return;
    }
    case UsageSysReq:
      AppendPrintScreen(PrintForm::SysRq, down, out);
      return;
    default:
      break;
  }
  for (const Mapping& m : Mappings) {
    if (m.usage != hidUsage) continue;
    if (m.e0) out.push_back(0xE0);
    out.push_back(down ? m.make : std::uint8_t(m.make | 0x80));
    return;
  }
}

CharacterKey keyOfCharacter(char c) {
  // Asked of the BIOS's own translation, so that no second table of characters can drift from it.
  constexpr std::uint8_t LeftShiftMake = 0x2A;
  if (c == 0) return {};  // what the function keys type
  for (const Mapping& m : Mappings) {
    if (m.e0) continue;
    for (const bool shift : {false, true}) {
      BiosKeyboard bios;
      if (shift) bios.interrupt(LeftShiftMake);
      bios.interrupt(m.make);
      const auto word = bios.takeKey();
      if (word && (*word & 0xFF) == static_cast<std::uint8_t>(c)) return {m.usage, shift};
    }
  }
  return {};
}

}  // namespace nib
