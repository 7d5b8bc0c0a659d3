// The PC BIOS side of the keyboard: what its INT 09h handler makes of each scan-code byte (shift
// flags, type-ahead buffer of scan x 256 + character codes) and what INT 16h reads back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace nib {

// 0040:0017h, shift and lock state.
constexpr std::uint8_t Flags17RightShift = 0x01;
constexpr std::uint8_t Flags17LeftShift = 0x02;
constexpr std::uint8_t Flags17Ctrl = 0x04;  // either Ctrl held
constexpr std::uint8_t Flags17Alt = 0x08;   // either Alt held
constexpr std::uint8_t Flags17ScrollLock = 0x10;
constexpr std::uint8_t Flags17NumLock = 0x20;
constexpr std::uint8_t Flags17CapsLock = 0x40;
constexpr std::uint8_t Flags17Insert = 0x80;

// 0040:0018h, keys held down, and the pause state.
constexpr std::uint8_t Flags18LeftCtrl = 0x01;
constexpr std::uint8_t Flags18LeftAlt = 0x02;
constexpr std::uint8_t Flags18SysReq = 0x04;
constexpr std::uint8_t Flags18Pause = 0x08;
constexpr std::uint8_t Flags18ScrollHeld = 0x10;
constexpr std::uint8_t Flags18NumHeld = 0x20;
constexpr std::uint8_t Flags18CapsHeld = 0x40;
constexpr std::uint8_t Flags18InsertHeld = 0x80;

// 0040:0096h, prefix state and the right-hand modifiers of the 101-key keyboard.
constexpr std::uint8_t Flags96E1 = 0x01;
constexpr std::uint8_t Flags96E0 = 0x02;
constexpr std::uint8_t Flags96RightCtrl = 0x04;
constexpr std::uint8_t Flags96RightAlt = 0x08;
constexpr std::uint8_t Flags96Enhanced = 0x10;  // a 101-key keyboard is attached

// The type-ahead buffer: 16 words at offsets 1Eh..3Dh of segment 40h; one slot always stays free.
constexpr std::uint16_t KeyBufferStart = 0x1E;
constexpr std::uint16_t KeyBufferEnd = 0x3E;
constexpr std::uint8_t Break71Seen = 0x80;

class BiosKeyboard {
 public:
  // INT 09h: one byte read from port 60h.
  void interrupt(std::uint8_t scanByte);
  // While true the real handler would loop in the interrupt until a key ends the pause.
  bool pauseActive() const { return (flags18 & Flags18Pause) != 0; }

  // INT 16h AH=01h: drops the words AH=00h would reject from the head, then tells whether one
  // is left; that word stays.
  bool keyWaiting();
  // INT 16h AH=00h without the wait: the next word AH=00h accepts, in the form it returns it.
  std::optional<std::uint16_t> takeKey();
  // INT 16h AH=10h without the wait: every word, the extended ones included.
  std::optional<std::uint16_t> takeKeyExtended();
  // head := tail, copying only the low byte as the DOS programs did.
  void flush();

  void setLocks(bool numLock, bool capsLock, bool scrollLock);
  // 0417h and 0418h written as one 16-bit zero.
  void clearShiftFlags() { flags17 = flags18 = 0; }

  std::uint8_t flags17 = 0;                // 0040:0017h
  std::uint8_t flags18 = 0;                // 0040:0018h
  std::uint8_t altKeypad19 = 0;            // 0040:0019h, the Alt + keypad digits value
  std::uint16_t head1A = KeyBufferStart;   // 0040:001Ah, offset of the next word to read
  std::uint16_t tail1C = KeyBufferStart;   // 0040:001Ch, offset of the next free word
  std::array<std::uint16_t, 16> ring{};    // 0040:001Eh..003Dh
  std::uint8_t break71 = 0;                // 0040:0071h, bit 7 set by Ctrl+Break
  std::uint8_t flags96 = Flags96Enhanced;  // 0040:0096h

 private:
  void press(std::uint8_t scan, bool e0);
  void release(std::uint8_t scan, bool e0);
  void pressAlt(std::uint8_t scan, bool e0);
  void toggleLock(std::uint8_t stateBit, std::uint8_t heldBit);
  void store(std::uint16_t word);
  // A table code; 0 means the key gives none.
  void storeCode(std::uint16_t word) {
    if (word != 0) store(word);
  }
  std::optional<std::uint16_t> next(bool remove, bool extended);
};

}  // namespace nib
