// The 8 x 8 game font from the PSF console font (its Unicode table finds each PC character) and
// the text art of the glyphs the console font has no picture for.
#include "font_game.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "machine/cp437.h"
#include "screen_util.h"

namespace nib::dataset {

namespace {

constexpr const char* ConsoleFont = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";
constexpr const char* ExtraGlyphs = "fonts/extra_glyphs_8x8.txt";
constexpr int GlyphRows = 8;

using Glyph = std::array<std::uint8_t, GlyphRows>;

std::string gunzip(const std::string& path) {
  // The font is only ever this one fixed file, so the path needs no quoting beyond this.
  std::FILE* pipe = popen(("gzip -dc '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) throw std::runtime_error(path + ": cannot start gzip");
  std::string data;
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) data.append(buf, n);
  if (pclose(pipe) != 0 || data.empty()) {
    throw std::runtime_error(path + ": cannot be read (Debian package console-setup-linux)");
  }
  return data;
}

// Each glyph of a PSF1 font under the first code point its Unicode table gives it: that is the
// character it draws; later entries are stand-ins (single lines for double ones, say).
std::map<char32_t, Glyph> consoleGlyphs(const std::string& path) {
  const std::string d = gunzip(path);
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(d.at(at)); };
  if (d.size() < 4 || byte(0) != 0x36 || byte(1) != 0x04) {
    throw std::runtime_error(path + ": not a PSF1 console font");
  }
  const std::uint8_t mode = byte(2);
  if (byte(3) != GlyphRows) throw std::runtime_error(path + ": glyphs are not 8 rows high");
  if ((mode & 0x06) == 0) throw std::runtime_error(path + ": font has no Unicode table");
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  std::size_t at = 4 + count * GlyphRows;
  if (d.size() < at) throw std::runtime_error(path + ": file ends inside the glyphs");
  std::map<char32_t, Glyph> glyphs;
  for (std::size_t g = 0; g < count; ++g) {
    bool first = true, sequence = false;
    for (;;) {
      if (at + 2 > d.size()) throw std::runtime_error(path + ": Unicode table ends early");
      const char32_t v = byte(at) | byte(at + 1) << 8;
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) sequence = true;
      if (sequence || !first) continue;
      first = false;
      Glyph glyph;
      for (int r = 0; r < GlyphRows; ++r) glyph[r] = byte(4 + g * GlyphRows + r);
      glyphs.emplace(v, glyph);
    }
  }
  return glyphs;
}

// "glyph HH note" and then eight rows of '#' and '.'.
std::map<int, Glyph> artGlyphs(const std::filesystem::path& path) {
  std::map<int, Glyph> glyphs;
  const auto lines = sourceLines(path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    const std::vector<std::string> words = splitWords(line.text);
    if (words.empty() || words[0].starts_with("#")) continue;
    if (words[0] != "glyph" || words.size() < 2) {
      sourceError(path, line.number, "expected 'glyph HH' (the character code in hex)");
    }
    std::size_t used = 0;
    int code = -1;
    try {
      code = std::stoi(words[1], &used, 16);
    } catch (const std::exception&) {
    }
    if (used != words[1].size() || code < 0 || code > 255) {
      sourceError(path, line.number, "'" + words[1] + "' is not a character code 00..FF");
    }
    if (glyphs.contains(code)) sourceError(path, line.number, "glyph " + words[1] + " twice");
    Glyph glyph{};
    for (int r = 0; r < GlyphRows; ++r) {
      ++i;
      if (i >= lines.size()) sourceError(path, line.number, "glyph has fewer than 8 rows");
      const std::string& row = lines[i].text;
      if (row.size() != 8 || row.find_first_not_of("#.") != std::string::npos) {
        sourceError(path, lines[i].number, "a glyph row is eight of '#' and '.'");
      }
      for (int c = 0; c < 8; ++c) {
        if (row[c] == '#') glyph[r] |= static_cast<std::uint8_t>(0x80 >> c);
      }
    }
    glyphs.emplace(code, glyph);
  }
  return glyphs;
}

}  // namespace

GameFont makeGameFont(const Context& ctx) {
  const std::map<char32_t, Glyph> console = consoleGlyphs(ConsoleFont);
  const std::filesystem::path artPath = ctx.sources / ExtraGlyphs;
  const std::map<int, Glyph> art = artGlyphs(artPath);
  GameFont font{};
  for (int code = 0; code < 256; ++code) {
    const Glyph* glyph = nullptr;
    if (const auto it = art.find(code); it != art.end()) {
      glyph = &it->second;
    } else if (const auto jt = console.find(cp437ToUnicode(static_cast<std::uint8_t>(code)));
               jt != console.end()) {
      glyph = &jt->second;
    }
    if (!glyph) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", code);
      throw std::runtime_error(artPath.string() + ": the console font has no glyph " + hex +
                               ", so it needs one here");
    }
    std::copy(glyph->begin(), glyph->end(), font.begin() + code * GlyphRows);
  }
  return font;
}

}  // namespace nib::dataset
