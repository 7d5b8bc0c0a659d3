// The text screen written to standard output when a program ends.
#include "host/text_dump.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace nib {
namespace {

// One run of characters sharing an attribute. The offset is linear, so a run longer than its row
// carries on at column 0 of the next, and a later Put overwrites an earlier one where they
// overlap.
struct Put {
  int row, column;
  std::string bytes;  // CP437 codes
  std::uint8_t attr;
};

// Builds the 80 x 25 text page as character and attribute byte pairs, 4000 bytes in all.
std::array<std::uint8_t, 4000> screen(const std::vector<Put>& puts) {
  std::array<std::uint8_t, 4000> cells;
  // The array starts uninitialised, so this loop has to fill every cell: a space in the default
  // colours, 07h.
  for (int i = 0; i < 2000; ++i) cells[i * 2] = ' ', cells[i * 2 + 1] = 0x07;
  for (const Put& p : puts) {
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
      // Row 24, column 79 gives (24 * 80 + 79) * 2 = 3998, the last cell. Nothing checks the
      // bounds, so a run must end there at the latest.
      const int at = (p.row * 80 + p.column + static_cast<int>(i)) * 2;
      cells[at] = static_cast<std::uint8_t>(p.bytes[i]);
      cells[at + 1] = p.attr;
    }
  }
  return cells;
}

const std::string Esc = "\x1b[";
std::string spaces(int n) {
  return std::string(n, ' ');
}

TEST(TextDumpTest, Cases) {
  // Without colours a row loses its trailing blanks. With colours a kept row is padded to 80
  // columns and closed by a reset, hence the 78 spaces after "Hi".
  const struct {
    const char* name;
    std::vector<Put> puts;
    bool colours;
    std::string expected;
  } cases[] = {
      {"cleared screen", {}, false, ""},
      {"cleared screen, coloured", {}, true, ""},
      {"rows above the last kept, trailing blanks dropped",
       {{0, 2, "A  B", 0x07}, {2, 0, "C", 0x07}},
       false,
       "  A  B\n\nC\n"},
      {"box drawing and Latin letters",
       {{0, 0, "\xC9\xCD\xBB \x82\xE1", 0x07}},
       false,
       "\u2554\u2550\u2557 \u00E9\u00DF\n"},
      {"control codes show as symbols, never reach the terminal",
       {{0, 0, std::string("\x1B\x0A\x07\x0D", 4), 0x07}},
       false,
       "\u2190\u25D9\u2022\u266A\n"},
      {"code 0 is a blank, FFh trails like one",
       {{0, 0, std::string("a\0b\xFF\xFF", 5), 0x07}},
       false,
       "a b\n"},
      {"a coloured band of blanks counts as content",
       {{3, 0, spaces(80), 0x4F}},
       false,
       "\n\n\n\n"},
      {"full last row", {{24, 79, "Z", 0x07}}, false, std::string(24, '\n') + spaces(79) + "Z\n"},
      {"default colours need no sequence",
       {{0, 0, "Hi", 0x07}},
       true,
       "Hi" + spaces(78) + Esc + "0m\n"},
      {"sequence only where the attribute changes",
       {{0, 0, "AB", 0x1E}, {0, 2, "C", 0x1E}, {0, 3, "D", 0x4F}},
       true,
       Esc + "0;93;44mABC" + Esc + "0;97;41mD" + Esc + "0m" + spaces(76) + Esc + "0m\n"},
      {"each row starts from the reset",
       {{0, 0, spaces(80), 0x70}, {1, 0, spaces(80), 0x70}},
       true,
       Esc + "0;30;47m" + spaces(80) + Esc + "0m\n" + Esc + "0;30;47m" + spaces(80) + Esc + "0m\n"},
      {"blink is bit 7, not a bright background",
       {{0, 79, "!", 0x8C}},
       true,
       spaces(79) + Esc + "0;91;40;5m!" + Esc + "0m\n"},
  };
  for (const auto& c : cases) {
    const auto cells = screen(c.puts);
    EXPECT_EQ(textScreenToUtf8(cells.data(), c.colours), c.expected) << c.name;
  }
}

// The PC's colour numbers run blue-green-red; ANSI's run red-green-blue.
TEST(TextDumpTest, ColourNumbers) {
  // The low four bits pick the foreground, bits 4 to 6 the background, and bit 7 blinks. In 17h, 7
  // gives 37 and 1 (blue) gives 44; F0h is 30;47 with 5 added. 07h is left out because it produces
  // no sequence to compare.
  const struct {
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x00, "30;40"}, {0x01, "34;40"}, {0x02, "32;40"}, {0x03, "36;40"}, {0x04, "31;40"},
      {0x05, "35;40"}, {0x06, "33;40"}, {0x08, "90;40"}, {0x0F, "97;40"}, {0x17, "37;44"},
      {0x27, "37;42"}, {0x47, "37;41"}, {0x67, "37;43"}, {0x70, "30;47"}, {0xF0, "30;47;5"},
  };
  for (const auto& c : cases) {
    const auto cells = screen({{0, 0, "x", c.attr}});
    const std::string out = textScreenToUtf8(cells.data(), true);
    // Only the text before the x is compared. The sequence itself holds no x, so the first one
    // found is the character on the screen.
    EXPECT_EQ(out.substr(0, out.find('x')), Esc + "0;" + c.sgr + "m") << "attr " << int{c.attr};
  }
}

}  // namespace
}  // namespace nib
