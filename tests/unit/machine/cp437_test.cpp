// The PC character set table and the UTF-8 encoder.
#include "machine/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace nib {
namespace {

TEST(Cp437Test, AnchorRows) {
  const struct {
    std::uint8_t code;
    char32_t unicode;
  } cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x03, 0x2665}, {0x0A, 0x25D9}, {0x1B, 0x2190},
      {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302},
      {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
      {0xC4, 0x2500}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE0, 0x03B1},
      {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.code), c.unicode) << "code " << int{c.code};
  }
}

// Every code has its own symbol, and none of them is a control character that would act on a
// terminal instead of showing.
TEST(Cp437Test, DistinctPrintableSymbolsForAllCodesButZero) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t u = cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(u).second) << std::hex << "code " << code << " repeats U+" << +u;
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0))
        << std::hex << "code " << code << " is a control";
  }
}

TEST(Cp437Test, Utf8Encoding) {
  const struct {
    char32_t c;
    const char* utf8;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xA0, "\xC2\xA0"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2500, "\xE2\x94\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},  // surrogates and values past Unicode cannot be encoded
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.c);
    EXPECT_EQ(out, std::string("x") + c.utf8) << "U+" << std::hex << +c.c;
  }
  std::string zero;
  appendUtf8(zero, 0);
  EXPECT_EQ(zero, std::string(1, '\0'));
}

}  // namespace
}  // namespace nib
