// Stand-in for the host's shared key table until it lands here; the browser build only. Goes
// once src/host/key_table.cpp exists: that one is the table both backends use.
#include <iterator>

#include "host/key_table.h"

namespace nib {

namespace {

// Turns a key's HID usage, with its press, repeat or release, into the scan bytes a PC keyboard
// would send, appended to the caller's vector. Pause and the Print Screen usages are handled first
// because their sequences are special; other keys go through a table of make codes. The one piece
// of state is the form of the held Print Screen, shared by all callers, which links a press to its
// later release.
struct Mapping {
  std::uint16_t usage;
  // Stays below 0x80, because the top bit marks a release.
  std::uint8_t make;
  // Puts 0xE0 before the code. It tells apart keys with the same make code, such as Enter (0x28)
  // and keypad Enter (0x58), both 0x1C.
  bool e0;
};

// HID usage page 7, by position on a US 101/102-key keyboard.
constexpr Mapping Mappings[] = {
    {0x29, 0x01, false}, {0x1E, 0x02, false}, {0x1F, 0x03, false}, {0x20, 0x04, false},
    {0x21, 0x05, false}, {0x22, 0x06, false}, {0x23, 0x07, false}, {0x24, 0x08, false},
    {0x25, 0x09, false}, {0x26, 0x0A, false}, {0x27, 0x0B, false}, {0x2D, 0x0C, false},
    {0x2E, 0x0D, false}, {0x2A, 0x0E, false}, {0x2B, 0x0F, false}, {0x14, 0x10, false},
    {0x1A, 0x11, false}, {0x08, 0x12, false}, {0x15, 0x13, false}, {0x17, 0x14, false},
    {0x1C, 0x15, false}, {0x18, 0x16, false}, {0x0C, 0x17, false}, {0x12, 0x18, false},
    {0x13, 0x19, false}, {0x2F, 0x1A, false}, {0x30, 0x1B, false}, {0x28, 0x1C, false},
    {0xE0, 0x1D, false}, {0x04, 0x1E, false}, {0x16, 0x1F, false}, {0x07, 0x20, false},
    {0x09, 0x21, false}, {0x0A, 0x22, false}, {0x0B, 0x23, false}, {0x0D, 0x24, false},
    {0x0E, 0x25, false}, {0x0F, 0x26, false}, {0x33, 0x27, false}, {0x34, 0x28, false},
    {0x35, 0x29, false}, {0xE1, 0x2A, false}, {0x31, 0x2B, false}, {0x32, 0x2B, false},
    {0x1D, 0x2C, false}, {0x1B, 0x2D, false}, {0x06, 0x2E, false}, {0x19, 0x2F, false},
    {0x05, 0x30, false}, {0x11, 0x31, false}, {0x10, 0x32, false}, {0x36, 0x33, false},
    {0x37, 0x34, false}, {0x38, 0x35, false}, {0xE5, 0x36, false}, {0x55, 0x37, false},
    {0xE2, 0x38, false}, {0x2C, 0x39, false}, {0x39, 0x3A, false}, {0x3A, 0x3B, false},
    {0x3B, 0x3C, false}, {0x3C, 0x3D, false}, {0x3D, 0x3E, false}, {0x3E, 0x3F, false},
    {0x3F, 0x40, false}, {0x40, 0x41, false}, {0x41, 0x42, false}, {0x42, 0x43, false},
    {0x43, 0x44, false}, {0x53, 0x45, false}, {0x47, 0x46, false}, {0x5F, 0x47, false},
    {0x60, 0x48, false}, {0x61, 0x49, false}, {0x56, 0x4A, false}, {0x5C, 0x4B, false},
    {0x5D, 0x4C, false}, {0x5E, 0x4D, false}, {0x57, 0x4E, false}, {0x59, 0x4F, false},
    {0x5A, 0x50, false}, {0x5B, 0x51, false}, {0x62, 0x52, false}, {0x63, 0x53, false},
    {0x64, 0x56, false}, {0x44, 0x57, false}, {0x45, 0x58, false}, {0x58, 0x1C, true},
    {0xE4, 0x1D, true},  {0x54, 0x35, true},  {0xE6, 0x38, true},  {0x4A, 0x47, true},
    {0x52, 0x48, true},  {0x4B, 0x49, true},  {0x50, 0x4B, true},  {0x4F, 0x4D, true},
    {0x4D, 0x4F, true},  {0x51, 0x50, true},  {0x4E, 0x51, true},  {0x49, 0x52, true},
    {0x4C, 0x53, true},  {0xE3, 0x5B, true},  {0xE7, 0x5C, true},  {0x65, 0x5D, true},
};

// These have no row in Mappings, so without their own cases they would produce no bytes.
constexpr std::uint16_t UsagePrintScreen = 0x46, UsagePause = 0x48, UsageSysRq = 0x9A;

enum class PrintForm { None, Plain, Modified, SysRq };

// The form of the Print Screen key held down, so that its repeats and release match the press.
PrintForm heldPrintForm = PrintForm::None;

// A release is the make code with bit 7 set: 0x54 becomes 0xD4, and 0x37 becomes 0xB7.
void appendPrintScreen(PrintForm form, bool down, std::vector<std::uint8_t>& out) {
  switch (form) {
    case PrintForm::SysRq:
      out.push_back(down ? 0x54 : 0xD4);
      return;
    case PrintForm::Modified:
      out.insert(out.end(), {0xE0, std::uint8_t(down ? 0x37 : 0xB7)});
      return;
    default:
      if (down) {
        // The plain form wraps the key in a prefixed left Shift, and the release below undoes the
        // two in reverse order.
        out.insert(out.end(), {0xE0, 0x2A, 0xE0, 0x37});
      } else {
        out.insert(out.end(), {0xE0, 0xB7, 0xE0, 0xAA});
      }
      return;
  }
}

}  // namespace

// After this, a release or repeat with no press before it picks its form from the modifiers of
// that moment.
void resetKeyTableState() {
  heldPrintForm = PrintForm::None;
}

void appendScanBytes(std::uint16_t hidUsage, bool down, bool repeat, KeyModifiers mods,
                     std::vector<std::uint8_t>& out) {
  switch (hidUsage) {
    case UsagePause:
      // The press sends make and break codes together, so a release or a repeat has nothing to
      // add.
      if (!down || repeat) return;
      if (mods.ctrl) {
        out.insert(out.end(), {0xE0, 0x46, 0xE0, 0xC6});
      } else {
        out.insert(out.end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
      }
      return;
    case UsagePrintScreen:
      // A new press chooses the form, with Alt winning over Shift and Ctrl. If Alt is let go
      // before the key, the release still sends 0xD4 to match the 0x54 of the press.
      if (heldPrintForm == PrintForm::None || (down && !repeat)) {
        heldPrintForm = mods.alt                  ? PrintForm::SysRq
                        : mods.shift || mods.ctrl ? PrintForm::Modified
                                                  : PrintForm::Plain;
      }
      appendPrintScreen(heldPrintForm, down, out);
      if (!down) heldPrintForm = PrintForm::None;
      return;
    // This usage has one fixed form, so it leaves heldPrintForm alone.
    case UsageSysRq:
      appendPrintScreen(PrintForm::SysRq, down, out);
      return;
    default:
      break;
  }
  // The first matching row ends the search, and a usage without a row adds nothing. Arrow up
  // (0x52) gives E0 48 when pressed and E0 C8 when released.
  for (const Mapping& m : Mappings) {
    if (m.usage != hidUsage) continue;
    if (m.e0) out.push_back(0xE0);
    out.push_back(down ? m.make : std::uint8_t(m.make | 0x80));
    return;
  }
}

}  // namespace nib
