// NIBBLOT.DOC, the player's guide the start-up screen points to, from data/doc/nibblot.txt.
#include "guide.h"

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "dataset.h"
#include "machine/cp437.h"

namespace nib::dataset {

namespace {

// makeGuide reads the source and dosText converts it line by line: nextCodePoint decodes each
// character, pcCodes gives its PC byte, and the finished row is trimmed, measured and appended.
// The first bad line throws before writeFileIfChanged is reached, so a guide made earlier stays as
// it was.
constexpr std::size_t GuideColumns = 80;

// Unicode to the PC character set. Codes below 20h are left out: in a text file they are
// control characters, whatever glyph the screen shows for them.
const std::map<char32_t, std::uint8_t>& pcCodes() {
  // Built on the first call and shared by all later ones.
  static const std::map<char32_t, std::uint8_t> codes = [] {
    std::map<char32_t, std::uint8_t> m;
    for (int code = 0x20; code < 0x100; ++code) {
      // 7Fh is the delete control in a text file, so it gets no entry and dosText refuses it.
      if (code == 0x7F) continue;
      m.emplace(cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<std::uint8_t>(code));
    }
    return m;
  }();
  return codes;
}

// The next code point of `text` from `at`, which it moves past; -1 when the bytes there are not
// UTF-8 (cut short, overlong, a surrogate).
long nextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return -1;
  }
  // at + extra is the index of the sequence's last byte, so it must lie inside the text before the
  // loop reads on.
  if (at + static_cast<std::size_t>(extra) >= text.size()) return -1;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(at + static_cast<std::size_t>(i));
    if ((b & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 29h = E9h.
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr std::array<char32_t, 4> smallest = {0, 0x80, 0x800, 0x10000};
  // The minimum for the length refuses overlong forms: C0 80 decodes to 0, below the 80h a
  // two-byte sequence must reach.
  if (c < smallest[static_cast<std::size_t>(extra)] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return -1;
  // `at` moves only on success; after -1 it still points at the lead byte.
  at += static_cast<std::size_t>(extra) + 1;
  return static_cast<long>(c);
}

}  // namespace

std::vector<std::uint8_t> dosText(std::string_view utf8, const std::string& sourceName) {
  std::vector<std::uint8_t> out;
  int lineNumber = 0;
  for (std::size_t start = 0; start < utf8.size();) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    // A last line without a newline puts start past the end, which stops the loop. A final newline
    // adds no empty line, and empty text gives empty output.
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fail = [&](const std::string& why) {
      throw std::runtime_error(sourceName + ":" + std::to_string(lineNumber) + ": " + why);
    };
    std::vector<std::uint8_t> row;
    for (std::size_t at = 0; at < line.size();) {
      const long c = nextCodePoint(line, at);
      // fail always throws, so below here c is not negative and the cast for the lookup is sound.
      if (c < 0) fail("not UTF-8");
      if (c == '\t') fail("a tab: use blanks, the columns must come out as written");
      const auto found = pcCodes().find(static_cast<char32_t>(c));
      if (found == pcCodes().end()) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04lX", static_cast<unsigned long>(c));
        fail(c < 0x20 || c == 0x7F ? std::string("a control character")
                                   : std::string(name) + " has no PC character");
      }
      row.push_back(found->second);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // The row is counted in PC bytes after trimming: a two-byte UTF-8 letter is one column, and
    // blanks at the end do not count.
    if (row.size() > GuideColumns) {
      fail(std::to_string(row.size()) + " columns, more than " + std::to_string(GuideColumns));
    }
    out.insert(out.end(), row.begin(), row.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

void makeGuide(const Context& ctx) {
  const std::filesystem::path source = ctx.sources / "doc" / "nibblot.txt";
  writeFileIfChanged(ctx.out / "NIBBLOT.DOC", dosText(readSource(source), source.string()));
}

}  // namespace nib::dataset
