// The BIOS keyboard: key codes per key and shift state, lock keys, the read filters, Alt+keypad
// entry, Ctrl+Break, Pause, Print Screen and the type-ahead ring.
#include "machine/bios_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nib {
namespace {

// A key as its make code; E0 keys are written E0xx.
using Key = std::uint16_t;
// The values are the make codes of the left-hand keys, so a Mod can be sent as a key. Plain is 0
// and must not be sent; ExpectCell tests for it.
enum Mod : Key { Plain = 0, Shift = 0x2A, Ctrl = 0x1D, Alt = 0x38 };

// Sends the bytes the keyboard would. The E0 prefix goes out on release as well as on press: E048h
// down is E0 48, and up is E0 C8. The mask drops the prefix from the key's own byte and leaves bit
// 7 free to mark a release.
void Stroke(BiosKeyboard& kb, Key key, bool down) {
  if (key > 0xFF) kb.interrupt(0xE0);
  kb.interrupt(std::uint8_t((key & 0x7F) | (down ? 0 : 0x80)));
}

// Raw bytes, for sequences that Stroke cannot express, such as held keys that repeat, E1 prefixes
// and fake shifts.
void Feed(BiosKeyboard& kb, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) kb.interrupt(b);
}

// Press and release `key` while `mods` are held.
void Tap(BiosKeyboard& kb, Key key, std::initializer_list<Key> mods = {}) {
  // The modifiers go down in the order given and come up in that same order, after the key. A key
  // that repeats a modifier in the list would release it early.
  for (Key m : mods) Stroke(kb, m, true);
  Stroke(kb, key, true);
  Stroke(kb, key, false);
  for (Key m : mods) Stroke(kb, m, false);
}

// Four hex digits, scan code first and character second, or "-" when there was no word.
std::string Show(std::optional<std::uint16_t> word) {
  if (!word) return "-";
  char text[8];
  std::snprintf(text, sizeof text, "%04X", *word);
  return text;
}

// Everything a reader gets, in order, until the buffer is empty.
std::string Drain(BiosKeyboard& kb, bool extended) {
  std::string all;
  // The loop ends on an empty optional, not on a zero word, so the 0000 that Ctrl+Break stores is
  // still listed. Words the chosen read rejects are dropped on the way and do not appear.
  while (auto w = extended ? kb.takeKeyExtended() : kb.takeKey()) {
    all += (all.empty() ? "" : " ") + Show(w);
  }
  return all.empty() ? "-" : all;
}

// A cell as the key tables write it: "1E61" for both reads, "-" for no code, "-[8500]" when only
// AH=10h returns it, "352F[E02F]" when AH=00h and AH=10h differ; "" = not a key code (skipped).
void ExpectCell(const std::string& what, Key key, Mod mod, const std::string& cell,
                bool numLock = false, bool capsLock = false) {
  if (cell.empty()) return;
  // Without a bracket both reads expect the whole cell. In "352F[E02F]" the bracket is at 4, so
  // the standard part is the first four characters and the extended part is the 10 - 4 - 2 = 4
  // characters from position 5.
  const auto open = cell.find('[');
  const std::string standard = cell.substr(0, open);
  const std::string extended =
      open == std::string::npos ? cell : cell.substr(open + 1, cell.size() - open - 2);
  // Reading consumes the buffer, so each kind of read gets a new keyboard and the same keystrokes.
  for (bool ext : {false, true}) {
    BiosKeyboard kb;
    kb.setLocks(numLock, capsLock, false);
    if (mod == Plain) {
      Tap(kb, key);
    } else {
      Tap(kb, key, {Key(mod)});
    }
    EXPECT_EQ(Drain(kb, ext), ext ? extended : standard)
        << what << (ext ? " read with AH=10h" : " read with AH=00h");
  }
}

// One key and its expected cells under each modifier, in the notation of ExpectCell.
struct KeyRow {
  const char* name;
  Key key;
  const char* plain;
  const char* shift;
  const char* ctrl;
  const char* alt;
};

void ExpectRows(const std::vector<KeyRow>& rows) {
  for (const KeyRow& r : rows) {
    ExpectCell(std::string(r.name) + " plain", r.key, Plain, r.plain);
    ExpectCell(std::string(r.name) + " Shift", r.key, Shift, r.shift);
    ExpectCell(std::string(r.name) + " Ctrl", r.key, Ctrl, r.ctrl);
    ExpectCell(std::string(r.name) + " Alt", r.key, Alt, r.alt);
  }
}

// The high byte is the key's scan code in each column and the low byte the character: for A, 61h
// plain, 41h with Shift, 01h with Ctrl (the letter's place in the alphabet) and 00h with Alt.
TEST(BiosKeyboardTable, Letters) {
  ExpectRows({
      {"A", 0x1E, "1E61", "1E41", "1E01", "1E00"}, {"B", 0x30, "3062", "3042", "3002", "3000"},
      {"C", 0x2E, "2E63", "2E43", "2E03", "2E00"}, {"D", 0x20, "2064", "2044", "2004", "2000"},
      {"E", 0x12, "1265", "1245", "1205", "1200"}, {"F", 0x21, "2166", "2146", "2106", "2100"},
      {"G", 0x22, "2267", "2247", "2207", "2200"}, {"H", 0x23, "2368", "2348", "2308", "2300"},
      {"I", 0x17, "1769", "1749", "1709", "1700"}, {"J", 0x24, "246A", "244A", "240A", "2400"},
      {"K", 0x25, "256B", "254B", "250B", "2500"}, {"L", 0x26, "266C", "264C", "260C", "2600"},
      {"M", 0x32, "326D", "324D", "320D", "3200"}, {"N", 0x31, "316E", "314E", "310E", "3100"},
      {"O", 0x18, "186F", "184F", "180F", "1800"}, {"P", 0x19, "1970", "1950", "1910", "1900"},
      {"Q", 0x10, "1071", "1051", "1011", "1000"}, {"R", 0x13, "1372", "1352", "1312", "1300"},
      {"S", 0x1F, "1F73", "1F53", "1F13", "1F00"}, {"T", 0x14, "1474", "1454", "1414", "1400"},
      {"U", 0x16, "1675", "1655", "1615", "1600"}, {"V", 0x2F, "2F76", "2F56", "2F16", "2F00"},
      {"W", 0x11, "1177", "1157", "1117", "1100"}, {"X", 0x2D, "2D78", "2D58", "2D18", "2D00"},
      {"Y", 0x15, "1579", "1559", "1519", "1500"}, {"Z", 0x2C, "2C7A", "2C5A", "2C1A", "2C00"},
  });
}

// Ctrl gives a code only for the digits and signs that have a control character, such as 6 (1Eh)
// and - (1Fh), and for 2, whose code has a zero character. Alt on the top row counts up from 78h
// for 1 to 83h for =, not from the scan code. Many of the other Alt codes reach only AH=10h, and
// Space is the same under every modifier.
TEST(BiosKeyboardTable, DigitsPunctuationAndControlKeys) {
  ExpectRows({
      {"1", 0x02, "0231", "0221", "-", "7800"},
      {"2", 0x03, "0332", "0340", "0300", "7900"},
      {"3", 0x04, "0433", "0423", "-", "7A00"},
      {"4", 0x05, "0534", "0524", "-", "7B00"},
      {"5", 0x06, "0635", "0625", "-", "7C00"},
      {"6", 0x07, "0736", "075E", "071E", "7D00"},
      {"7", 0x08, "0837", "0826", "-", "7E00"},
      {"8", 0x09, "0938", "092A", "-", "7F00"},
      {"9", 0x0A, "0A39", "0A28", "-", "8000"},
      {"0", 0x0B, "0B30", "0B29", "-", "8100"},
      {"-", 0x0C, "0C2D", "0C5F", "0C1F", "8200"},
      {"=", 0x0D, "0D3D", "0D2B", "-", "8300"},
      {"[", 0x1A, "1A5B", "1A7B", "1A1B", "-[1A00]"},
      {"]", 0x1B, "1B5D", "1B7D", "1B1D", "-[1B00]"},
      {";", 0x27, "273B", "273A", "-", "-[2700]"},
      {"'", 0x28, "2827", "2822", "-", "-[2800]"},
      {"`", 0x29, "2960", "297E", "-", "-[2900]"},
      {"\\", 0x2B, "2B5C", "2B7C", "2B1C", "-[2B00]"},
      {",", 0x33, "332C", "333C", "-", "-[3300]"},
      {".", 0x34, "342E", "343E", "-", "-[3400]"},
      {"/", 0x35, "352F", "353F", "-", "-[3500]"},
      {"102nd key", 0x56, "565C", "567C", "-", "-"},
      {"Esc", 0x01, "011B", "011B", "011B", "-[0100]"},
      {"Backspace", 0x0E, "0E08", "0E08", "0E7F", "-[0E00]"},
      {"Tab", 0x0F, "0F09", "0F00", "-[9400]", "-[A500]"},
      {"Enter", 0x1C, "1C0D", "1C0D", "1C0A", "-[1C00]"},
      {"Space", 0x39, "3920", "3920", "3920", "3920"},
  });
}

// For F1 to F10 the modifiers add a fixed amount to the scan code: 19h for Shift, 23h for Ctrl,
// 2Dh for Alt. F1 at 3Bh thus gives 54h, 5Eh and 68h. F11 and F12 follow their own run from 85h,
// two per modifier, and only AH=10h returns them.
TEST(BiosKeyboardTable, FunctionKeys) {
  ExpectRows({
      {"F1", 0x3B, "3B00", "5400", "5E00", "6800"},
      {"F2", 0x3C, "3C00", "5500", "5F00", "6900"},
      {"F3", 0x3D, "3D00", "5600", "6000", "6A00"},
      {"F4", 0x3E, "3E00", "5700", "6100", "6B00"},
      {"F5", 0x3F, "3F00", "5800", "6200", "6C00"},
      {"F6", 0x40, "4000", "5900", "6300", "6D00"},
      {"F7", 0x41, "4100", "5A00", "6400", "6E00"},
      {"F8", 0x42, "4200", "5B00", "6500", "6F00"},
      {"F9", 0x43, "4300", "5C00", "6600", "7000"},
      {"F10", 0x44, "4400", "5D00", "6700", "7100"},
      {"F11", 0x57, "-[8500]", "-[8700]", "-[8900]", "-[8B00]"},
      {"F12", 0x58, "-[8600]", "-[8800]", "-[8A00]", "-[8C00]"},
  });
}

// With Num Lock off, Shift turns the cursor codes into digits. The / and Enter keys send the E0
// prefix and keep it in the low or high byte for AH=10h, while AH=00h sees the codes of the main
// keys.
TEST(BiosKeyboardTable, KeypadWithNumLockOff) {
  // Alt + keypad digit is the digit entry, tested on its own.
  ExpectRows({
      {"KP 7", 0x47, "4700", "4737", "7700", ""},
      {"KP 8", 0x48, "4800", "4838", "-[8D00]", ""},
      {"KP 9", 0x49, "4900", "4939", "8400", ""},
      {"KP 4", 0x4B, "4B00", "4B34", "7300", ""},
      {"KP 5", 0x4C, "-[4C00]", "4C35", "-[8F00]", ""},
      {"KP 6", 0x4D, "4D00", "4D36", "7400", ""},
      {"KP 1", 0x4F, "4F00", "4F31", "7500", ""},
      {"KP 2", 0x50, "5000", "5032", "-[9100]", ""},
      {"KP 3", 0x51, "5100", "5133", "7600", ""},
      {"KP 0", 0x52, "5200", "5230", "-[9200]", ""},
      {"KP .", 0x53, "5300", "532E", "-[9300]", "-"},
      {"KP /", 0xE035, "352F[E02F]", "352F[E02F]", "-[9500]", "-[A400]"},
      {"KP *", 0x37, "372A", "372A", "-[9600]", "-[3700]"},
      {"KP -", 0x4A, "4A2D", "4A2D", "-[8E00]", "-[4A00]"},
      {"KP +", 0x4E, "4E2B", "4E2B", "-[9000]", "-[4E00]"},
      {"KP Enter", 0xE01C, "1C0D[E00D]", "1C0D[E00D]", "1C0A[E00A]", "-[A600]"},
  });
}

// These keys share scan codes with the keypad and are told apart by E0 in the low byte, which
// AH=00h turns into 00. Num Lock and Shift do not make digits of them. With Alt they have codes of
// their own with a zero low byte, so they take no part in digit entry.
TEST(BiosKeyboardTable, GreyCursorBlock) {
  ExpectRows({
      {"Insert", 0xE052, "5200[52E0]", "5200[52E0]", "-[92E0]", "-[A200]"},
      {"Delete", 0xE053, "5300[53E0]", "5300[53E0]", "-[93E0]", "-[A300]"},
      {"Home", 0xE047, "4700[47E0]", "4700[47E0]", "7700[77E0]", "-[9700]"},
      {"End", 0xE04F, "4F00[4FE0]", "4F00[4FE0]", "7500[75E0]", "-[9F00]"},
      {"Page Up", 0xE049, "4900[49E0]", "4900[49E0]", "8400[84E0]", "-[9900]"},
      {"Page Down", 0xE051, "5100[51E0]", "5100[51E0]", "7600[76E0]", "-[A100]"},
      {"Up", 0xE048, "4800[48E0]", "4800[48E0]", "-[8DE0]", "-[9800]"},
      {"Down", 0xE050, "5000[50E0]", "5000[50E0]", "-[91E0]", "-[A000]"},
      {"Left", 0xE04B, "4B00[4BE0]", "4B00[4BE0]", "7300[73E0]", "-[9B00]"},
      {"Right", 0xE04D, "4D00[4DE0]", "4D00[4DE0]", "7400[74E0]", "-[9D00]"},
  });
}

// Modifiers must store nothing by themselves, and neither may keys unknown to the tables. Each is
// also tried with a modifier held, which for the right-hand keys means two modifiers at once.
TEST(BiosKeyboardTable, KeysWithoutCodes) {
  ExpectRows({
      {"Left Win", 0xE05B, "-", "-", "-", "-"},
      {"Right Win", 0xE05C, "-", "-", "-", "-"},
      {"Menu", 0xE05D, "-", "-", "-", "-"},
      {"scan code above 58h", 0x59, "-", "-", "-", "-"},
      {"Right Shift", 0x36, "-", "-", "-", "-"},
      {"Right Ctrl", 0xE01D, "-", "-", "-", "-"},
      {"Right Alt", 0xE038, "-", "-", "-", "-"},
  });
}

// Each lock reverses Shift for its own group only: Caps Lock for letters, Num Lock for the
// keypad's digits and point. Shift+A under Caps Lock is lower case again, and Shift+KP 8 under Num
// Lock is the cursor code. Digits, punctuation and grey keys are not affected, and Ctrl and Alt go
// before either lock.
TEST(BiosKeyboardTable, CapsLockAndNumLock) {
  struct Row {
    const char* name;
    bool num, caps;
    Key key;
    Mod mod;
    const char* cell;
  } rows[] = {
      {"Caps: A", false, true, 0x1E, Plain, "1E41"},
      {"Caps: Shift+A", false, true, 0x1E, Shift, "1E61"},
      {"Caps: Ctrl+A", false, true, 0x1E, Ctrl, "1E01"},
      {"Caps: Alt+A", false, true, 0x1E, Alt, "1E00"},
      {"Caps: 1", false, true, 0x02, Plain, "0231"},
      {"Caps: Shift+1", false, true, 0x02, Shift, "0221"},
      {"Caps: ;", false, true, 0x27, Plain, "273B"},
      {"Caps: KP 8", false, true, 0x48, Plain, "4800"},
      {"Num: KP 8", true, false, 0x48, Plain, "4838"},
      {"Num: Shift+KP 8", true, false, 0x48, Shift, "4800"},
      {"Num: KP .", true, false, 0x53, Plain, "532E"},
      {"Num: Shift+KP .", true, false, 0x53, Shift, "5300"},
      {"Num: KP 5", true, false, 0x4C, Plain, "4C35"},
      {"Num: Shift+KP 5", true, false, 0x4C, Shift, "-[4C00]"},
      {"Num: KP 0", true, false, 0x52, Plain, "5230"},
      {"Num: Ctrl+KP 8", true, false, 0x48, Ctrl, "-[8D00]"},
      {"Num: Ctrl+KP 7", true, false, 0x47, Ctrl, "7700"},
      {"Num: grey Up", true, false, 0xE048, Plain, "4800[48E0]"},
      {"Num: Shift+grey Home", true, false, 0xE047, Shift, "4700[47E0]"},
      {"Num: KP -", true, false, 0x4A, Plain, "4A2D"},
      {"Num: KP Enter", true, false, 0xE01C, Plain, "1C0D[E00D]"},
      {"Num: letter", true, false, 0x1E, Plain, "1E61"},
      {"Num+Caps: Shift+KP 1 and letter", true, true, 0x4F, Shift, "4F00"},
  };
  for (const Row& r : rows) ExpectCell(r.name, r.key, r.mod, r.cell, r.num, r.caps);
}

// When several modifiers are held, Alt goes before Ctrl and Ctrl before Shift. Right-hand
// modifiers act as the left ones do, though they arrive with a prefix or another scan code.
TEST(BiosKeyboard, ModifierPriorityAndRightHandModifiers) {
  struct Row {
    const char* name;
    std::initializer_list<Key> mods;
    Key key;
    const char* codes;
  } rows[] = {
      {"Ctrl+Alt+X: Alt wins", {Ctrl, Alt}, 0x2D, "2D00"},
      {"Ctrl+Shift+A: Ctrl wins", {Shift, Ctrl}, 0x1E, "1E01"},
      {"Alt+Shift+F1", {Shift, Alt}, 0x3B, "6800"},
      {"Right Ctrl+A", {0xE01D}, 0x1E, "1E01"},
      {"Right Alt+A", {0xE038}, 0x1E, "1E00"},
      {"Right Shift+A", {0x36}, 0x1E, "1E41"},
  };
  for (const Row& r : rows) {
    BiosKeyboard kb;
    Tap(kb, r.key, r.mods);
    EXPECT_EQ(Drain(kb, true), r.codes) << r.name;
    // A release that cleared the wrong bit would leave a modifier stuck for the following keys.
    EXPECT_EQ(kb.flags17 & (Flags17Ctrl | Flags17Alt | Flags17LeftShift | Flags17RightShift), 0)
        << r.name << ": all modifiers released";
  }
  // Ctrl stays held while either Ctrl key is down.
  BiosKeyboard kb;
  // Both Ctrl keys go down and only the right one comes up, so A is still 1E01. It turns to 1E61
  // once the left one is up too, which calls for separate track of the two sides.
  Stroke(kb, Ctrl, true);
  Stroke(kb, 0xE01D, true);
  Stroke(kb, 0xE01D, false);
  Tap(kb, 0x1E);
  Stroke(kb, Ctrl, false);
  Tap(kb, 0x1E);
  EXPECT_EQ(Drain(kb, false), "1E01 1E61");
}

TEST(BiosKeyboard, LockKeysToggleOnTheirFirstMakeOnly) {
  BiosKeyboard kb;
  // Three makes with no break between them are one press. An even number would hide the difference
  // between one toggle and none less clearly than this does, so the held flag is checked as well.
  Feed(kb, {0x3A, 0x3A, 0x3A});  // Caps Lock held: repeats do not toggle again
  EXPECT_EQ(kb.flags17 & Flags17CapsLock, Flags17CapsLock);
  EXPECT_EQ(kb.flags18 & Flags18CapsHeld, Flags18CapsHeld);
  // Releases Caps Lock, then presses and releases Num Lock and Scroll Lock. A release clears the
  // held flag but leaves the lock on.
  Feed(kb, {0xBA, 0x45, 0xC5, 0x46, 0xC6});
  EXPECT_EQ(kb.flags17, Flags17CapsLock | Flags17NumLock | Flags17ScrollLock);
  EXPECT_EQ(kb.flags18, 0);
  Tap(kb, 0x1E);
  Tap(kb, 0x48);
  EXPECT_EQ(Drain(kb, false), "1E41 4838");
  // A new press after the release toggles again, so the held flag was properly cleared.
  Feed(kb, {0x3A, 0xBA});
  EXPECT_EQ(kb.flags17 & Flags17CapsLock, 0);

  // With Ctrl held the lock keys do nothing, and no code appears.
  BiosKeyboard ctrl;
  // A fresh keyboard with each lock key tapped under Ctrl. Scroll Lock comes without the E0 prefix
  // here, so it is not a Break either.
  for (Key lock : {Key{0x3A}, Key{0x45}, Key{0x46}}) Tap(ctrl, lock, {Ctrl});
  EXPECT_EQ(ctrl.flags17, 0);
  EXPECT_EQ(Drain(ctrl, true), "-");
}

TEST(BiosKeyboard, InsertTogglesOnceAndGivesItsCodeOnTheFirstMakeOnly) {
  BiosKeyboard kb;
  // Three makes while held must give one toggle and one code, unlike ordinary keys, which store a
  // word for each repeat.
  Feed(kb, {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0x52});  // grey Insert held
  EXPECT_EQ(kb.flags17 & Flags17Insert, Flags17Insert);
  // The grey key's release also needs its prefix. The keypad key that follows counts as a new
  // press and toggles Insert off, and its word has a zero low byte in place of E0.
  Feed(kb, {0xE0, 0xD2, 0x52, 0xD2});  // released; then the keypad Ins toggles back
  EXPECT_EQ(kb.flags17 & Flags17Insert, 0);
  EXPECT_EQ(Drain(kb, true), "52E0 5200");

  struct Row {
    const char* name;
    bool numLock;
    std::initializer_list<Key> mods;
    Key key;
    const char* codes;
  } rows[] = {
      {"KP 0 with Num Lock gives the digit", true, {}, 0x52, "5230"},
      {"Shift+KP 0 gives the digit", false, {Shift}, 0x52, "5230"},
      {"Ctrl+Insert", false, {Ctrl}, 0xE052, "92E0"},
      {"Ctrl+KP 0", false, {Ctrl}, 0x52, "9200"},
      {"Alt+grey Insert", false, {Alt}, 0xE052, "A200"},
  };
  // Insert changes state only where the key acts as Insert. A digit from Num Lock or Shift, or a
  // Ctrl or Alt combination, stores its word and leaves the flag clear.
  for (const Row& r : rows) {
    BiosKeyboard k;
    k.setLocks(r.numLock, false, false);
    Tap(k, r.key, r.mods);
    EXPECT_EQ(k.flags17 & Flags17Insert, 0) << r.name << ": no toggle";
    EXPECT_EQ(Drain(k, true), r.codes) << r.name;
  }
}

// Shows how the two reads interpret a stored word, whatever key it came from. A low byte of E0
// becomes 00 for AH=00h, and a high byte of E0 becomes the main key's scan code. A low byte of F0
// marks a word for AH=10h only, which gets it as 00. Words with a zero high byte escape both
// rules, as 00E0 and 00F0 are characters typed with Alt and the keypad.
TEST(BiosKeyboard, ReadFilters) {
  struct Row {
    std::uint16_t stored;
    const char* standard;  // AH=00h
    const char* extended;  // AH=10h
  } rows[] = {
      {0x1E61, "1E61", "1E61"}, {0x8400, "8400", "8400"}, {0x8500, "-", "8500"},
      {0x9700, "-", "9700"},    {0x47E0, "4700", "47E0"}, {0xE00D, "1C0D", "E00D"},
      {0xE00A, "1C0A", "E00A"}, {0xE02F, "352F", "E02F"}, {0x4CF0, "-", "4C00"},
      {0x00F0, "00F0", "00F0"}, {0x00E0, "00E0", "00E0"}, {0x0000, "0000", "0000"},
  };
  for (const Row& r : rows) {
    for (bool ext : {false, true}) {
      BiosKeyboard kb;
      // Places the word straight in the buffer, past the key tables. The offsets count bytes, so
      // one word moves the tail by 2, while the head of a new keyboard is at the start.
      kb.ring[0] = r.stored;
      kb.tail1C = KeyBufferStart + 2;
      EXPECT_EQ(Drain(kb, ext), ext ? r.extended : r.standard) << Show(r.stored);
      // A word AH=00h rejects must still leave the buffer, or it would block those behind it for
      // good.
      EXPECT_EQ(kb.head1A, kb.tail1C) << Show(r.stored) << ": the word is consumed either way";
    }
  }
}

TEST(BiosKeyboard, KeyWaitingDropsRejectedWordsAndKeepsTheAcceptedOne) {
  BiosKeyboard kb;
  // Both keys store words that only AH=10h accepts. The check for a waiting key follows the AH=00h
  // rules, so it reports none.
  Tap(kb, 0x57);  // F11
  Tap(kb, 0x4C);  // KP 5, fill-in code
  EXPECT_FALSE(kb.keyWaiting());
  // The check has a side effect: it removed both rejected words, and a later AH=10h read would not
  // find them.
  EXPECT_EQ(kb.head1A, kb.tail1C);
  Tap(kb, 0x58);  // F12
  Tap(kb, 0x1E);  // A
  // Asked twice to show that an accepted word is left in place. F12 ahead of it is dropped by the
  // first call.
  EXPECT_TRUE(kb.keyWaiting());
  EXPECT_TRUE(kb.keyWaiting());
  EXPECT_EQ(Drain(kb, false), "1E61");
}

// Each keypad digit under Alt makes the value ten times itself plus the digit, kept to 8 bits, and
// releasing Alt stores it with a zero scan code. Typing 3, 0, 0 goes 3, 30, 300 and leaves 44, or
// 2Ch. A value of 0 stores nothing, so 256 is lost. Keys that clear the value make 6, A, 5 end as
// 5, while Space and Tab let 6 and 5 still join to 65.
TEST(BiosKeyboard, AltKeypadEntry) {
  struct Row {
    const char* name;
    std::vector<Key> keys;  // pressed and released while Left Alt is held
    bool numLock;
    const char* codes;  // AH=10h, in order
  } rows[] = {
      {"65 gives 0041", {0x4D, 0x4C}, false, "0041"},
      {"works with Num Lock on", {0x4D, 0x4C}, true, "0041"},
      {"0 stores nothing", {0x52}, false, "-"},
      {"256 wraps to 0: nothing", {0x50, 0x4C, 0x4D}, false, "-"},
      {"300 mod 256", {0x51, 0x52, 0x52}, false, "002C"},
      {"224 gives 00E0", {0x50, 0x50, 0x4B}, false, "00E0"},
      {"240 gives 00F0", {0x50, 0x4B, 0x52}, false, "00F0"},
      {"a letter clears the value", {0x4D, 0x1E, 0x4C}, false, "1E00 0005"},
      {"KP . clears the value", {0x4D, 0x53, 0x4C}, false, "0005"},
      {"a grey key gives its own code and clears", {0x4D, 0xE047}, false, "9700"},
      {"Space keeps the value", {0x4D, 0x39, 0x4C}, false, "3920 0041"},
      {"Tab keeps the value", {0x4D, 0x0F, 0x4C}, false, "A500 0041"},
      {"KP - and KP + keep the value", {0x4D, 0x4A, 0x4E, 0x4C}, false, "4A00 4E00 0041"},
  };
  for (const Row& r : rows) {
    BiosKeyboard kb;
    kb.setLocks(r.numLock, false, false);
    Stroke(kb, Alt, true);
    for (Key k : r.keys) Tap(kb, k);
    Stroke(kb, Alt, false);
    EXPECT_EQ(Drain(kb, true), r.codes) << r.name;
    // The value must be back to zero, or the next entry would continue from it.
    EXPECT_EQ(kb.altKeypad19, 0) << r.name;
  }

  // AH=00h returns even 00E0 and 00F0.
  BiosKeyboard kb;
  // 2, 2, 4 gives 224, stored as 00E0. The low byte looks like the grey key mark, but the zero
  // scan code keeps it from being changed to 00.
  Stroke(kb, Alt, true);
  for (Key k : {Key{0x50}, Key{0x50}, Key{0x4B}}) Tap(kb, k);
  Stroke(kb, Alt, false);
  EXPECT_EQ(Drain(kb, false), "00E0");

  // Releasing either Alt delivers the value, though the other is still held.
  BiosKeyboard both;
  Stroke(both, Alt, true);
  Stroke(both, 0xE038, true);
  Tap(both, 0x4F);
  // Delivers 1 and starts the value afresh, although the flag stays set for the left Alt. The 2
  // typed next is then a new value; without the restart the second word would be 12, or 000C.
  Stroke(both, 0xE038, false);
  EXPECT_EQ(both.flags17 & Flags17Alt, Flags17Alt);
  Tap(both, 0x50);
  Stroke(both, Alt, false);
  EXPECT_EQ(Drain(both, false), "0001 0002");
}

TEST(BiosKeyboard, CtrlBreakEmptiesTheBufferThenStoresZero) {
  BiosKeyboard kb;
  // Two words that Break must throw away, so that only its own 0000 is left to read.
  Tap(kb, 0x1E);
  Tap(kb, 0x30);
  Stroke(kb, Ctrl, true);
  // Break is the prefixed 46h with Ctrl held. Its release bytes follow at once and must not add a
  // word.
  Feed(kb, {0xE0, 0x46, 0xE0, 0xC6});
  Stroke(kb, Ctrl, false);
  EXPECT_EQ(kb.break71 & Break71Seen, Break71Seen);
  EXPECT_EQ(Drain(kb, false), "0000");

  BiosKeyboard notBreak;
  // Break needs both the prefix and Ctrl. Each line here supplies one without the other, and
  // neither stores a word, sets the Break flag or toggles Scroll Lock.
  Tap(notBreak, 0x46, {Ctrl});               // Ctrl+Scroll Lock on a 101-key keyboard
  Feed(notBreak, {0xE0, 0x46, 0xE0, 0xC6});  // Break bytes without Ctrl seen
  EXPECT_EQ(Drain(notBreak, true), "-");
  EXPECT_EQ(notBreak.break71, 0);
  EXPECT_EQ(notBreak.flags17 & Flags17ScrollLock, 0);
}

TEST(BiosKeyboard, PauseHoldsUntilAnOrdinaryKeyPressWhichIsSwallowed) {
  BiosKeyboard kb;
  // Pause has no release of its own: the six bytes, both halves prefixed with E1, arrive together
  // on the press. The bytes 1D and 45 in them would otherwise hold Ctrl and toggle Num Lock.
  Feed(kb, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  EXPECT_TRUE(kb.pauseActive());
  EXPECT_EQ(kb.flags17, 0) << "the Ctrl and Num Lock bytes of the sequence are ignored";
  EXPECT_EQ(kb.flags18 & ~Flags18Pause, 0);
  // Both prefix states are over, so the next byte is read as an ordinary key.
  EXPECT_EQ(kb.flags96 & (Flags96E0 | Flags96E1), 0);
  // Modifiers, lock keys, Num Lock and releases do not end it.
  Tap(kb, Shift);
  Tap(kb, Ctrl);
  Tap(kb, 0xE038);
  Tap(kb, 0x45);
  Tap(kb, 0x3A);
  // The release of A without a press; only a make code may end the pause.
  Feed(kb, {0x9E});
  EXPECT_TRUE(kb.pauseActive());
  EXPECT_EQ(kb.flags17, Flags17NumLock | Flags17CapsLock) << "the lock keys still toggle";
  Tap(kb, 0x1E);
  EXPECT_FALSE(kb.pauseActive());
  // The A that ended the pause left no word, so B is the first one read. It is upper case because
  // Caps Lock was switched on during the pause.
  Tap(kb, 0x30);
  EXPECT_EQ(Drain(kb, true), "3042");

  // Ctrl+Pause sends the Break bytes instead: no pause.
  BiosKeyboard brk;
  // With Ctrl down the same key sends a different sequence, which the code must take as Break
  // alone.
  Stroke(brk, Ctrl, true);
  Feed(brk, {0xE0, 0x46, 0xE0, 0xC6});
  EXPECT_FALSE(brk.pauseActive());
}

// The keyboard wraps some grey keys in prefixed shift codes that are not real Shift keys. In the
// row with the grey key, the real Shift stays held through E0 AA, so the 1E after it gives 1E41;
// with only E0 2A before it, the same byte gives 1E61. Ctrl+Print Screen is the one system
// combination here that stores a word, 7200.
TEST(BiosKeyboard, SystemKeysAndPrefixBytesGiveNoCode) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* codes;
  } rows[] = {
      {"Print Screen", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, "-"},
      {"Shift+Print Screen", {0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xAA}, "-"},
      {"Ctrl+Print Screen", {0x1D, 0xE0, 0x37, 0xE0, 0xB7, 0x9D}, "7200"},
      {"Alt+SysRq", {0x38, 0x54, 0xD4, 0xB8}, "-"},
      {"Ctrl+Alt+Del", {0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D}, "-"},
      {"Ctrl+Alt+grey Del", {0x1D, 0xE0, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xE0, 0xB8, 0x9D}, "-"},
      {"fake shifts around a grey key",
       {0x2A, 0xE0, 0xAA, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x2A, 0x1E, 0xAA},
       "48E0 1E41"},
      {"fake shift alone", {0xE0, 0x2A, 0x1E, 0x9E, 0xE0, 0xAA}, "1E61"},
      {"typematic repeats", {0x1E, 0x1E, 0x1E, 0x9E}, "1E61 1E61 1E61"},
  };
  for (const Row& r : rows) {
    BiosKeyboard kb;
    for (std::uint8_t b : r.bytes) kb.interrupt(b);
    EXPECT_EQ(Drain(kb, true), r.codes) << r.name;
    // Each row ends with its keys released, so a flag still set means a byte was misread. In
    // flags96 only the mark of an enhanced keyboard may remain, as a leftover prefix would change
    // the meaning of the next byte.
    EXPECT_EQ(kb.flags17, 0) << r.name;
    EXPECT_EQ(kb.flags18, 0) << r.name;
    EXPECT_EQ(kb.flags96, Flags96Enhanced) << r.name;
  }
  BiosKeyboard kb;
  // The system key is pressed but not released, to see the held flag that the row above leaves
  // cleared.
  Feed(kb, {0x38, 0x54});
  EXPECT_EQ(kb.flags18 & Flags18SysReq, Flags18SysReq);
}

TEST(BiosKeyboard, RingHoldsFifteenWordsAndDropsWhenFull) {
  // Sixteen keys, one more than fits. Equal head and tail mean an empty buffer, so one slot must
  // stay free to tell full from empty. The overflowing key is dropped and the stored ones keep
  // their order.
  const Key letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                         0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
  BiosKeyboard kb;
  for (Key k : letters) Tap(kb, k);  // the sixteenth is lost
  EXPECT_EQ(Drain(kb, false),
            "1071 1177 1265 1372 1474 1579 1675 1769 186F 1970 1E61 1F73 2064 2166 2267");
  // Around the end of the ring and back, the offsets stay inside it.
  for (int round = 0; round < 3; ++round) {
    // Ten words in and ten out, three times, takes both offsets past the end of the ring and back.
    // The first ten keys are the row from Q to P, so the scan code and the letter at the same
    // index make up the expected word.
    for (int i = 0; i < 10; ++i) Tap(kb, letters[i]);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(kb.takeKey(), std::uint16_t(letters[i] << 8 | "qwertyuiop"[i]));
    }
    // The tail may equal the start but never the end, which is one past the last slot; it has to
    // wrap as soon as it gets there.
    EXPECT_GE(kb.tail1C, KeyBufferStart);
    EXPECT_LT(kb.tail1C, KeyBufferEnd);
  }
  // Once a word is read, one more fits.
  for (Key k : letters) Tap(kb, k);
  // Frees one slot of a full buffer, leaving fourteen words, and Z becomes the fifteenth.
  kb.takeKey();
  Tap(kb, 0x2C);
  // A word and the space after it take five characters, so this skips fourteen words and looks at
  // the last.
  EXPECT_EQ(Drain(kb, false).substr(14 * 5), "2C7A");
}

// Flushing leaves head and tail equal wherever they stand, and the next key is stored and read as
// usual.
TEST(BiosKeyboard, FlushEmptiesTheBuffer) {
  BiosKeyboard kb;
  Tap(kb, 0x1E);
  Tap(kb, 0x30);
  kb.flush();
  EXPECT_FALSE(kb.keyWaiting());
  EXPECT_EQ(kb.head1A, kb.tail1C);
  Tap(kb, 0x2E);
  EXPECT_EQ(Drain(kb, false), "2E63");
}

TEST(BiosKeyboard, TheGamesFlagClearingMakesEveryKeyUnshifted) {
  BiosKeyboard kb;
  kb.setLocks(true, true, false);
  for (std::uint8_t b :
       std::initializer_list<std::uint8_t>{0x2A, 0x1E, 0x9E, 0x1D, 0x30, 0xB0, 0x48, 0xC8}) {
    // Clearing before each byte undoes the Shift or Ctrl make just sent, so A and B come out
    // plain. It clears the locks set above too: A is not upper case, and 48h gives the cursor code
    // 4800 in place of the digit's 4838. Clearing only once at the start would let the Shift and
    // Ctrl bytes take effect.
    kb.clearShiftFlags();
    kb.interrupt(b);
  }
  EXPECT_EQ(Drain(kb, false), "1E61 3062 4800");
}

}  // namespace
}  // namespace nib
