// The 101-key PC BIOS keyboard handler and its read services, modelled on the BIOS data area.
#include "machine/bios_keyboard.h"

namespace nib {

namespace {

constexpr std::uint8_t ScanCtrl = 0x1D;
constexpr std::uint8_t ScanLeftShift = 0x2A;
constexpr std::uint8_t ScanRightShift = 0x36;
constexpr std::uint8_t ScanAlt = 0x38;
constexpr std::uint8_t ScanSpace = 0x39;
constexpr std::uint8_t ScanTab = 0x0F;
constexpr std::uint8_t ScanCapsLock = 0x3A;
constexpr std::uint8_t ScanNumLock = 0x45;
constexpr std::uint8_t ScanScrollLock = 0x46;  // with E0: Break
constexpr std::uint8_t ScanKeypadMinus = 0x4A;
constexpr std::uint8_t ScanKeypadPlus = 0x4E;
constexpr std::uint8_t ScanInsert = 0x52;
constexpr std::uint8_t ScanDelete = 0x53;
constexpr std::uint8_t ScanSysReq = 0x54;

// The words one key can give: plain, with Shift, with Ctrl, with Alt; 0 = no code.
struct Codes {
  std::uint16_t plain, shift, ctrl, alt;
};

constexpr Codes None{0, 0, 0, 0};

constexpr Codes Letter(std::uint16_t scan, char lower) {
  const auto s = static_cast<std::uint16_t>(scan << 8);
  return {std::uint16_t(s | lower), std::uint16_t(s | (lower - 0x20)),
          std::uint16_t(s | (lower - 0x60)), s};
}

constexpr Codes FunctionKey(std::uint16_t scan) {
  return {std::uint16_t(scan << 8), std::uint16_t((scan + 0x19) << 8),
          std::uint16_t((scan + 0x23) << 8), std::uint16_t((scan + 0x2D) << 8)};
}

// Keys without the E0 prefix, by scan code. An extended code whose scan byte is not above 84h
// is stored with the fill-in character F0h, so that AH=00h can tell it from a standard one.
// Modifiers and lock keys are handled before the table is consulted.
constexpr std::array<Codes, 0x59> MainKeys = {{
    None,                              // 00
    {0x011B, 0x011B, 0x011B, 0x01F0},  // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},       // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    Letter(0x10, 'q'),                 // 10
    Letter(0x11, 'w'),                 // 11
    Letter(0x12, 'e'),                 // 12
    Letter(0x13, 'r'),                 // 13
    Letter(0x14, 't'),                 // 14
    Letter(0x15, 'y'),                 // 15
    Letter(0x16, 'u'),                 // 16
    Letter(0x17, 'i'),                 // 17
    Letter(0x18, 'o'),                 // 18
    Letter(0x19, 'p'),                 // 19
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},  // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},  // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},  // 1C Enter
    None,                              // 1D Ctrl
    Letter(0x1E, 'a'),                 // 1E
    Letter(0x1F, 's'),                 // 1F
    Letter(0x20, 'd'),                 // 20
    Letter(0x21, 'f'),                 // 21
    Letter(0x22, 'g'),                 // 22
    Letter(0x23, 'h'),                 // 23
    Letter(0x24, 'j'),                 // 24
    Letter(0x25, 'k'),                 // 25
    Letter(0x26, 'l'),                 // 26
    {0x273B, 0x273A, 0, 0x27F0},       // 27 ; :
    {0x2827, 0x2822, 0, 0x28F0},       // 28 ' "
    {0x2960, 0x297E, 0, 0x29F0},       // 29 ` ~
    None,                              // 2A Left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},  // 2B \ |
    Letter(0x2C, 'z'),                 // 2C
    Letter(0x2D, 'x'),                 // 2D
    Letter(0x2E, 'c'),                 // 2E
    Letter(0x2F, 'v'),                 // 2F
    Letter(0x30, 'b'),                 // 30
    Letter(0x31, 'n'),                 // 31
    Letter(0x32, 'm'),                 // 32
    {0x332C, 0x333C, 0, 0x33F0},       // 33 , <
    {0x342E, 0x343E, 0, 0x34F0},       // 34 . >
    {0x352F, 0x353F, 0, 0x35F0},       // 35 / ?
    None,                              // 36 Right Shift
    {0x372A, 0x372A, 0x9600, 0x37F0},  // 37 KP *
    None,                              // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    None,                              // 3A Caps Lock
    FunctionKey(0x3B),                 // 3B F1
    FunctionKey(0x3C),                 // 3C F2
    FunctionKey(0x3D),                 // 3D F3
    FunctionKey(0x3E),                 // 3E F4
    FunctionKey(0x3F),                 // 3F F5
    FunctionKey(0x40),                 // 40 F6
    FunctionKey(0x41),                 // 41 F7
    FunctionKey(0x42),                 // 42 F8
    FunctionKey(0x43),                 // 43 F9
    FunctionKey(0x44),                 // 44 F10
    None,                              // 45 Num Lock
    None,                              // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},       // 47 KP 7 / Home
    {0x4800, 0x4838, 0x8D00, 0},       // 48 KP 8 / Up
    {0x4900, 0x4939, 0x8400, 0},       // 49 KP 9 / PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},  // 4A KP -
    {0x4B00, 0x4B34, 0x7300, 0},       // 4B KP 4 / Left
    {0x4CF0, 0x4C35, 0x8F00, 0},       // 4C KP 5
    {0x4D00, 0x4D36, 0x7400, 0},       // 4D KP 6 / Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},  // 4E KP +
    {0x4F00, 0x4F31, 0x7500, 0},       // 4F KP 1 / End
    {0x5000, 0x5032, 0x9100, 0},       // 50 KP 2 / Down
    {0x5100, 0x5133, 0x7600, 0},       // 51 KP 3 / PgDn
    {0x5200, 0x5230, 0x9200, 0},       // 52 KP 0 / Ins
    {0x5300, 0x532E, 0x9300, 0},       // 53 KP . / Del
    None,                              // 54 SysRq
    None,                              // 55
    {0x565C, 0x567C, 0, 0},            // 56 102nd key
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 58 F12
}};

// Keys with the E0 prefix. Shift and Num Lock never change them, so plain = shift.
constexpr Codes Grey(std::uint16_t normal, std::uint16_t ctrl, std::uint16_t alt) {
  return {normal, normal, ctrl, alt};
}

Codes PrefixedKey(std::uint8_t scan) {
  switch (scan) {
    case 0x1C:
      return Grey(0xE00D, 0xE00A, 0xA600);  // KP Enter
    case 0x35:
      return Grey(0xE02F, 0x9500, 0xA400);  // KP /
    case 0x37:
      return Grey(0, 0x7200, 0);  // Print Screen: only Ctrl gives a code
    case 0x47:
      return Grey(0x47E0, 0x77E0, 0x9700);  // Home
    case 0x48:
      return Grey(0x48E0, 0x8DE0, 0x9800);  // Up
    case 0x49:
      return Grey(0x49E0, 0x84E0, 0x9900);  // Page Up
    case 0x4B:
      return Grey(0x4BE0, 0x73E0, 0x9B00);  // Left
    case 0x4D:
      return Grey(0x4DE0, 0x74E0, 0x9D00);  // Right
    case 0x4F:
      return Grey(0x4FE0, 0x75E0, 0x9F00);  // End
    case 0x50:
      return Grey(0x50E0, 0x91E0, 0xA000);  // Down
    case 0x51:
      return Grey(0x51E0, 0x76E0, 0xA100);  // Page Down
    case 0x52:
      return Grey(0x52E0, 0x92E0, 0xA200);  // Insert
    case 0x53:
      return Grey(0x53E0, 0x93E0, 0xA300);  // Delete
    default:
      return None;  // the Win and Menu keys and codes no 101-key keyboard sends
  }
}

Codes KeyCodes(std::uint8_t scan, bool e0) {
  if (e0) return PrefixedKey(scan);
  return scan < MainKeys.size() ? MainKeys[scan] : None;
}

bool IsLetter(std::uint8_t scan) {
  const std::uint16_t plain = scan < MainKeys.size() ? MainKeys[scan].plain : 0;
  const char c = char(plain & 0xFF);
  return c >= 'a' && c <= 'z';
}

// The digit of a keypad key 0-9 (without E0), or -1.
int KeypadDigit(std::uint8_t scan) {
  static constexpr std::int8_t digits[] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0};
  if (scan < 0x47 || scan > 0x52) return -1;
  return digits[scan - 0x47];
}

bool IsNumLockKey(std::uint8_t scan) {
  return KeypadDigit(scan) >= 0 || scan == ScanDelete;
}

std::uint16_t Advance(std::uint16_t offset) {
  offset += 2;
  return offset >= KeyBufferEnd || offset < KeyBufferStart ? KeyBufferStart : offset;
}

// Offsets are public fields; a stray value must not index outside the ring.
std::size_t Slot(std::uint16_t offset) {
  return std::size_t(std::uint16_t(offset - KeyBufferStart) >> 1) & 0x0F;
}

// What AH=00h/01h make of a buffered word; nullopt = discarded.
std::optional<std::uint16_t> StandardForm(std::uint16_t word) {
  const auto ah = static_cast<std::uint8_t>(word >> 8);
  const auto al = static_cast<std::uint8_t>(word & 0xFF);
  if (ah == 0xE0) return std::uint16_t(((al == 0x0D || al == 0x0A) ? 0x1C00 : 0x3500) | al);
  if (ah > 0x84) return std::nullopt;
  if (al == 0xF0) return ah == 0 ? std::optional<std::uint16_t>(0x00F0) : std::nullopt;
  if (al == 0xE0 && ah != 0) return std::uint16_t(ah << 8);
  return word;
}

std::uint16_t ExtendedForm(std::uint16_t word) {
  return (word & 0xFF) == 0xF0 && (word >> 8) != 0 ? word & 0xFF00 : word;
}

}  // namespace

void BiosKeyboard::interrupt(std::uint8_t scanByte) {
  if (scanByte == 0xE0 || scanByte == 0xE1) {
    flags96 = (flags96 & ~(Flags96E0 | Flags96E1)) | (scanByte == 0xE0 ? Flags96E0 : Flags96E1);
    return;
  }
  const bool e0 = (flags96 & Flags96E0) != 0;
  const bool e1 = (flags96 & Flags96E1) != 0;
  const std::uint8_t scan = scanByte & 0x7F;
  const bool released = (scanByte & 0x80) != 0;
  // E1 1D 45: the Ctrl byte keeps the E1 state for the Num Lock byte that makes it Pause.
  if (e1 && scan == ScanCtrl) return;
  flags96 &= ~(Flags96E0 | Flags96E1);
  if (e1 && scan == ScanNumLock) {
    if (!released) flags18 |= Flags18Pause;
    return;
  }
  // Shift bytes the keyboard wraps around grey keys; they are not real Shift events.
  if (e0 && (scan == ScanLeftShift || scan == ScanRightShift)) return;
  if (released) {
    release(scan, e0);
  } else {
    press(scan, e0);
  }
}

void BiosKeyboard::toggleLock(std::uint8_t stateBit, std::uint8_t heldBit) {
  if (flags17 & Flags17Ctrl) return;
  if (flags18 & heldBit) return;  // a typematic repeat toggles nothing
  flags18 |= heldBit;
  flags17 ^= stateBit;
}

void BiosKeyboard::press(std::uint8_t scan, bool e0) {
  switch (scan) {
    case ScanLeftShift:
      flags17 |= Flags17LeftShift;
      return;
    case ScanRightShift:
      flags17 |= Flags17RightShift;
      return;
    case ScanCtrl:
      if (e0) {
        flags96 |= Flags96RightCtrl;
      } else {
        flags18 |= Flags18LeftCtrl;
      }
      flags17 |= Flags17Ctrl;
      return;
    case ScanAlt:
      if (e0) {
        flags96 |= Flags96RightAlt;
      } else {
        flags18 |= Flags18LeftAlt;
      }
      flags17 |= Flags17Alt;
      return;
    case ScanSysReq:
      flags18 |= Flags18SysReq;
      return;
    case ScanCapsLock:
      toggleLock(Flags17CapsLock, Flags18CapsHeld);
      return;
    case ScanNumLock:
      toggleLock(Flags17NumLock, Flags18NumHeld);
      return;
    case ScanScrollLock:
      if (e0) break;  // Break
      toggleLock(Flags17ScrollLock, Flags18ScrollHeld);
      return;
    default:
      break;
  }
  // The key that ends a pause is used up by it.
  if (flags18 & Flags18Pause) {
    flags18 &= ~Flags18Pause;
    return;
  }
  if (flags17 & Flags17Alt) {
    pressAlt(scan, e0);
    return;
  }
  const bool shift = (flags17 & (Flags17LeftShift | Flags17RightShift)) != 0;
  if (flags17 & Flags17Ctrl) {
    if (e0 && scan == ScanScrollLock) {
      // Ctrl+Break: the buffer is emptied, then a 0000 word tells the reader.
      head1A = tail1C = KeyBufferStart;
      break71 |= Break71Seen;
      store(0x0000);
      return;
    }
    storeCode(KeyCodes(scan, e0).ctrl);
    return;
  }
  // Caps Lock flips Shift for the letters, Num Lock for the keypad digits and point.
  bool shifted = shift;
  if (!e0 && IsLetter(scan)) shifted = shift != ((flags17 & Flags17CapsLock) != 0);
  if (!e0 && IsNumLockKey(scan)) shifted = shift != ((flags17 & Flags17NumLock) != 0);
  if (scan == ScanInsert && (e0 || !shifted)) {
    if (flags18 & Flags18InsertHeld) return;  // only the first make toggles and gives a code
    flags18 |= Flags18InsertHeld;
    flags17 ^= Flags17Insert;
  }
  const Codes codes = KeyCodes(scan, e0);
  storeCode(shifted ? codes.shift : codes.plain);
}

void BiosKeyboard::pressAlt(std::uint8_t scan, bool e0) {
  if ((flags17 & Flags17Ctrl) && scan == ScanDelete) return;  // Ctrl+Alt+Del: no reset here
  if (!e0) {
    const int digit = KeypadDigit(scan);
    if (digit >= 0) {
      altKeypad19 = std::uint8_t(altKeypad19 * 10 + digit);
      return;
    }
  }
  const bool keepsValue = !e0 && (scan == ScanSpace || scan == ScanTab || scan == ScanKeypadMinus ||
                                  scan == ScanKeypadPlus);
  if (!keepsValue) altKeypad19 = 0;
  storeCode(KeyCodes(scan, e0).alt);
}

void BiosKeyboard::release(std::uint8_t scan, bool e0) {
  switch (scan) {
    case ScanLeftShift:
      flags17 &= ~Flags17LeftShift;
      return;
    case ScanRightShift:
      flags17 &= ~Flags17RightShift;
      return;
    case ScanCtrl:
      if (e0) {
        flags96 &= ~Flags96RightCtrl;
      } else {
        flags18 &= ~Flags18LeftCtrl;
      }
      flags17 &= ~Flags17Ctrl;
      if ((flags96 & Flags96RightCtrl) || (flags18 & Flags18LeftCtrl)) flags17 |= Flags17Ctrl;
      return;
    case ScanAlt:
      if (e0) {
        flags96 &= ~Flags96RightAlt;
      } else {
        flags18 &= ~Flags18LeftAlt;
      }
      flags17 &= ~Flags17Alt;
      if ((flags96 & Flags96RightAlt) || (flags18 & Flags18LeftAlt)) flags17 |= Flags17Alt;
      // Releasing either Alt delivers the keypad value typed so far.
      storeCode(altKeypad19);
      altKeypad19 = 0;
      return;
    case ScanSysReq:
      flags18 &= ~Flags18SysReq;
      return;
    case ScanCapsLock:
      flags18 &= ~Flags18CapsHeld;
      return;
    case ScanNumLock:
      flags18 &= ~Flags18NumHeld;
      return;
    case ScanScrollLock:
      if (!e0) flags18 &= ~Flags18ScrollHeld;
      return;
    case ScanInsert:
      flags18 &= ~Flags18InsertHeld;
      return;
    default:
      return;
  }
}

void BiosKeyboard::store(std::uint16_t word) {
  const std::uint16_t next = Advance(tail1C);
  if (next == head1A) return;  // full: the BIOS beeps and the key is lost
  ring[Slot(tail1C)] = word;
  tail1C = next;
}

std::optional<std::uint16_t> BiosKeyboard::next(bool remove, bool extended) {
  // Bounded, so that offsets set from outside can never make the reader spin.
  for (std::size_t i = 0; i < ring.size() && head1A != tail1C; ++i) {
    const std::uint16_t word = ring[Slot(head1A)];
    const std::optional<std::uint16_t> form =
        extended ? std::optional<std::uint16_t>(ExtendedForm(word)) : StandardForm(word);
    if (form && !remove) return form;
    head1A = Advance(head1A);
    if (form) return form;
  }
  return std::nullopt;
}

bool BiosKeyboard::keyWaiting() {
  return next(false, false).has_value();
}
std::optional<std::uint16_t> BiosKeyboard::takeKey() {
  return next(true, false);
}
std::optional<std::uint16_t> BiosKeyboard::takeKeyExtended() {
  return next(true, true);
}

void BiosKeyboard::flush() {
  head1A = std::uint16_t((head1A & 0xFF00) | (tail1C & 0x00FF));
}

void BiosKeyboard::setLocks(bool numLock, bool capsLock, bool scrollLock) {
  flags17 &= ~(Flags17NumLock | Flags17CapsLock | Flags17ScrollLock);
  if (numLock) flags17 |= Flags17NumLock;
  if (capsLock) flags17 |= Flags17CapsLock;
  if (scrollLock) flags17 |= Flags17ScrollLock;
}

}  // namespace nib
