// Makes the 8x16 VGA text font of the PC character set from a Linux console font (PSF) and
// GNU Unifont, as a C++ source defining nib::VgaFont8x16.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cp437.h"

namespace {

constexpr int GlyphHeight = 16;
using Glyph = std::array<std::uint8_t, GlyphHeight>;

// Any failure: the message names the file and what is wrong with it.
struct Failure {
  std::string message;
};

[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw Failure{file + ": " + what};
}

std::string hex(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(value));
  return buf;
}

std::string readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::string data;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int e = errno;
  std::fclose(f);
  if (failed) fail(path, std::string("cannot read: ") + std::strerror(e));
  return data;
}

// The glyphs of a console font, each found by the first code point its Unicode table lists for
// it. That is the character the glyph draws; the code points after it are stand-ins the console
// accepts for characters it lacks (Uni2-VGA16 shows the double box lines with the single-line
// glyphs, and a filled triangle with an arrow), which would be wrong on a PC screen.
// Multi-character sequences are skipped: they never stand for one PC character.
class ConsoleFont {
 public:
  explicit ConsoleFont(const std::string& path) : path_(path), data_(readFile(path)) {
    if (data_.size() >= 4 && byte(0) == 0x72 && byte(1) == 0xB5 && byte(2) == 0x4A &&
        byte(3) == 0x86) {
      parsePsf2();
    } else if (data_.size() >= 2 && byte(0) == 0x36 && byte(1) == 0x04) {
      parsePsf1();
    } else {
      fail(path_, "not a PSF console font (bad magic number)");
    }
  }

  const Glyph* find(char32_t c) const {
    const auto it = byCodePoint_.find(c);
    return it == byCodePoint_.end() ? nullptr : &glyphs_[it->second];
  }

 private:
  std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }

  std::uint32_t le32(std::size_t at) const {
    return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | std::uint32_t{byte(at + 3)} << 24;
  }

  // Copies count glyphs of GlyphHeight bytes from offset, after checking they are in the file.
  void readGlyphs(std::uint64_t offset, std::uint64_t count) {
    if (offset + count * GlyphHeight > data_.size()) fail(path_, "file ends inside the glyphs");
    glyphs_.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::memcpy(glyphs_[i].data(), data_.data() + offset + i * GlyphHeight, GlyphHeight);
    }
  }

  // Called with each code point of a glyph's entry in order; keeps only the first. A code
  // point that heads two glyphs keeps the earlier glyph.
  void map(char32_t c, std::size_t glyph, bool& first) {
    if (first) byCodePoint_.emplace(c, glyph);
    first = false;
  }

  [[noreturn]] void tableEndsEarly() const { fail(path_, "Unicode table ends early"); }

  void parsePsf1() {
    if (data_.size() < 4) fail(path_, "PSF1 header is cut short");
    const std::uint8_t mode = byte(2);
    const std::uint8_t charSize = byte(3);
    if (charSize != GlyphHeight) {
      fail(path_, "glyphs are 8x" + std::to_string(charSize) + ", an 8x16 font is needed");
    }
    if ((mode & 0x06) == 0) fail(path_, "font has no Unicode table");
    const std::size_t count = (mode & 0x01) ? 512 : 256;
    readGlyphs(4, count);
    std::size_t at = 4 + count * GlyphHeight;
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
      bool inSequence = false, first = true;
      for (;;) {
        if (at + 2 > data_.size()) tableEndsEarly();
        const std::uint16_t v = static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
        at += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) inSequence = true;
        if (!inSequence) map(v, glyph, first);
      }
    }
  }

  void parsePsf2() {
    if (data_.size() < 32) fail(path_, "PSF2 header is cut short");
    const std::uint32_t version = le32(4), headerSize = le32(8), flags = le32(12);
    const std::uint32_t count = le32(16), charSize = le32(20), height = le32(24), width = le32(28);
    if (version != 0) fail(path_, "unknown PSF2 version " + std::to_string(version));
    if (headerSize < 32 || headerSize > data_.size()) fail(path_, "bad PSF2 header size");
    if (width != 8 || height != GlyphHeight || charSize != GlyphHeight) {
      fail(path_, "glyphs are " + std::to_string(width) + "x" + std::to_string(height) + " in " +
                      std::to_string(charSize) + " bytes, an 8x16 font is needed");
    }
    if (count == 0) fail(path_, "font has no glyphs");
    if ((flags & 0x01) == 0) fail(path_, "font has no Unicode table");
    readGlyphs(headerSize, count);
    std::size_t at = headerSize + std::size_t{count} * GlyphHeight;
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
      bool inSequence = false, first = true;
      for (;;) {
        if (at >= data_.size()) tableEndsEarly();
        const std::uint8_t lead = byte(at);
        if (lead == 0xFF) {
          ++at;
          break;
        }
        if (lead == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        const char32_t c = decodeUtf8(at);
        if (!inSequence) map(c, glyph, first);
      }
    }
  }

  // Decodes one UTF-8 character of the PSF2 table at `at` and moves past it.
  char32_t decodeUtf8(std::size_t& at) const {
    const std::uint8_t lead = byte(at);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07;
    } else {
      fail(path_, "bad UTF-8 in the Unicode table at byte " + std::to_string(at));
    }
    if (at + 1 + extra > data_.size()) tableEndsEarly();
    for (int i = 1; i <= extra; ++i) {
      const std::uint8_t next = byte(at + i);
      if ((next & 0xC0) != 0x80) {
        fail(path_, "bad UTF-8 in the Unicode table at byte " + std::to_string(at));
      }
      c = c << 6 | (next & 0x3F);
    }
    at += 1 + extra;
    return c;
  }

  std::string path_;
  std::string data_;
  std::vector<Glyph> glyphs_;
  std::map<char32_t, std::size_t> byCodePoint_;
};

int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// Reads the 8-wide glyphs of `wanted` from unifont.hex ("XXXX:" and 32 hex digits a line;
// 16-wide glyphs have 64 digits and are skipped). Every line is checked, so a damaged file
// is reported rather than half used.
std::map<char32_t, Glyph> readUnifont(const std::string& path, const std::set<char32_t>& wanted) {
  const std::string data = readFile(path);
  std::map<char32_t, Glyph> found;
  std::size_t start = 0;
  for (int lineNo = 1; start < data.size(); ++lineNo) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string_view line(data.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto bad = [&] { fail(path, "line " + std::to_string(lineNo) + " is not a hex glyph"); };
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 6) bad();
    char32_t c = 0;
    for (std::size_t i = 0; i < colon; ++i) {
      const int d = hexDigit(line[i]);
      if (d < 0) bad();
      c = c << 4 | d;
    }
    const std::string_view digits = line.substr(colon + 1);
    if (digits.size() != 2 * GlyphHeight && digits.size() != 4 * GlyphHeight) bad();
    for (const char ch : digits) {
      if (hexDigit(ch) < 0) bad();
    }
    if (digits.size() != 2 * GlyphHeight || !wanted.count(c)) continue;
    Glyph g;
    for (int row = 0; row < GlyphHeight; ++row) {
      g[row] =
          static_cast<std::uint8_t>(hexDigit(digits[2 * row]) << 4 | hexDigit(digits[2 * row + 1]));
    }
    found.emplace(c, g);
  }
  return found;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fontSource(const std::array<Glyph, 256>& font, const std::string& psfPath,
                       const std::string& hexPath) {
  std::ostringstream out;
  out << "// The 8x16 VGA text font, made by make_vga_font from " << baseName(psfPath) << " and "
      << baseName(hexPath) << ". Do not edit.\n"
      << "#include \"machine/vga_font.h\"\n\n"
      << "namespace nib {\n\n"
      << "const std::uint8_t VgaFont8x16[256 * 16] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    // " << hex(code, 2) << "h U+"
        << hex(nib::cp437ToUnicode(static_cast<std::uint8_t>(code)), 4) << "\n    ";
    for (int row = 0; row < GlyphHeight; ++row) {
      out << "0x" << hex(font[code][row], 2) << (row + 1 < GlyphHeight ? ", " : ",\n");
    }
  }
  out << "};\n\n}  // namespace nib\n";
  return out.str();
}

// Writes through a temporary file and a rename, and only when the content changes, so the
// library is not rebuilt for nothing and an interrupted run leaves no half-written source.
void writeIfChanged(const std::string& path, const std::string& content) {
  {
    std::ifstream old(path, std::ios::binary);
    if (old) {
      const std::string current((std::istreambuf_iterator<char>(old)),
                                std::istreambuf_iterator<char>());
      if (!old.bad() && current == content) return;
    }
  }
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) fail(temp, std::string("cannot create: ") + std::strerror(errno));
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  const int writeErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    const int e = written ? errno : writeErrno;
    std::remove(temp.c_str());
    fail(temp, std::string("cannot write: ") + std::strerror(e));
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    std::remove(temp.c_str());
    fail(path, std::string("cannot rename into place: ") + std::strerror(e));
  }
}

void makeFont(const std::string& psfPath, const std::string& hexPath, const std::string& outPath) {
  const ConsoleFont console(psfPath);
  std::array<Glyph, 256> font{};
  std::set<char32_t> missing;
  const auto blank = [](int code) { return code == 0x00 || code == 0x20 || code == 0xFF; };
  for (int code = 0; code < 256; ++code) {
    if (blank(code)) continue;
    const char32_t c = nib::cp437ToUnicode(static_cast<std::uint8_t>(code));
    if (const Glyph* g = console.find(c)) {
      font[code] = *g;
    } else {
      missing.insert(c);
    }
  }
  if (!missing.empty()) {
    const std::map<char32_t, Glyph> extra = readUnifont(hexPath, missing);
    for (int code = 0; code < 256; ++code) {
      if (blank(code)) continue;
      const char32_t c = nib::cp437ToUnicode(static_cast<std::uint8_t>(code));
      if (!missing.count(c)) continue;
      const auto it = extra.find(c);
      if (it == extra.end()) {
        throw Failure{"no 8x16 glyph for code " + hex(code, 2) + "h (U+" + hex(c, 4) + ") in " +
                      psfPath + " or " + hexPath};
      }
      font[code] = it->second;
    }
  }
  writeIfChanged(outPath, fontSource(font, psfPath, hexPath));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_vga_font <font.psf> <unifont.hex> <output.cpp>\n");
    return 2;
  }
  try {
    makeFont(argv[1], argv[2], argv[3]);
  } catch (const Failure& f) {
    std::fprintf(stderr, "make_vga_font: %s\n", f.message.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_vga_font: %s\n", e.what());
    return 1;
  }
  return 0;
}
