// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the worlds' text sources: palette entries, tile text art and background parameters.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

#include "dataset.h"
#include "worlds_art.h"

namespace nib::dataset::worlds {

// Turns three kinds of text source into palette colours, tile images and background descriptions.
// Each reader takes the numbered lines from readLines, splits them with words and stops at the
// first mistake through sourceError, so errors carry a file and line. Blank lines stay in the
// list, because the tile reader finds its art rows by position. That reader also asks for '#' text
// to be kept and cuts it itself outside the art. Background parameters are only parsed as numbers
// here; whether a design knows them is settled when drawBackground runs.
std::vector<SourceLine> readLines(const std::filesystem::path& file, bool keepComments) {
  std::vector<SourceLine> lines;
  std::istringstream in(readSource(file));
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!keepComments) text = text.substr(0, text.find('#'));
    // Dropping '\r' lets files with CRLF line ends read the same. Trailing blanks go too, so an
    // art row ending in spaces comes out shorter than ten characters.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
      text.pop_back();
    }
    lines.push_back({number, text});
  }
  return lines;
}

// Throws on each call, and callers depend on that: after a failed lookup or check they carry on as
// if the value were good.
void sourceError(const std::filesystem::path& file, int line, const std::string& what) {
  throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

namespace {

// A whole number within [low, high], or an error naming the line.
int wholeNumber(const std::string& word, int low, int high, const std::filesystem::path& file,
                int line, const char* what) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what rejects "12x".
  // An empty word fails as well, which catches a run with one side left out, such as "20-".
  if (ec != std::errc{} || end != word.data() + word.size() || value < low || value > high) {
    sourceError(file, line,
                std::string(what) + " \"" + word + "\" is not a number from " +
                    std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// "A-B" or "A": the first and last entry.
std::pair<int, int> entryRange(const std::string& word, const std::filesystem::path& file,
                               int line) {
  const std::size_t dash = word.find('-');
  if (dash == std::string::npos) {
    const int e = wholeNumber(word, 0, 255, file, line, "palette entry");
    return {e, e};
  }
  const int first = wholeNumber(word.substr(0, dash), 0, 255, file, line, "palette entry");
  const int last = wholeNumber(word.substr(dash + 1), 0, 255, file, line, "palette entry");
  // Equal ends are refused too, so "7-7" is an error and a single entry has to be written "7".
  if (last <= first) sourceError(file, line, "the run " + word + " must go upward");
  return {first, last};
}

}  // namespace

// Lines: "E R G B" for one entry, "A-B ramp R G B R G B" for a straight run from the first colour
// to the second, "A-B cycle R G B R G B" for a run out to the second colour and back, which
// rotates without a seam.
void readPaletteSource(const std::filesystem::path& file, Colours& colours) {
  // Entries that no line names keep the colours the caller passed in, and a later line overwrites
  // an earlier one. An error part way leaves the entries already written changed.
  for (const SourceLine& line : readLines(file, false)) {
    const std::vector<std::string> w = words(line.text);
    if (w.empty()) continue;
    const auto [first, last] = entryRange(w[0], file, line.number);
    const bool single = first == last && w[0].find('-') == std::string::npos;
    const std::size_t want = single ? 4 : 8;
    if (!single && w.size() > 1 && w[1] != "ramp" && w[1] != "cycle") {
      sourceError(file, line.number, "a run is \"A-B ramp R G B R G B\" or \"A-B cycle ...\"");
    }
    if (w.size() != want) {
      sourceError(file, line.number,
                  single ? "an entry is \"E R G B\"" : "a run needs two colours of R G B");
    }
    // A single entry fills only the first three values; its t is 0 below, so the zeros in the
    // second colour have no effect.
    std::array<int, 6> c{};
    const std::size_t at = single ? 1 : 2;
    for (std::size_t i = 0; at + i < w.size(); ++i) {
      c[i] = wholeNumber(w[at + i], 0, 63, file, line.number, "colour value");
    }
    const int n = last - first;
    const bool cycle = !single && w[1] == "cycle";
    for (int e = first; e <= last; ++e) {
      double t = n == 0 ? 0.0 : static_cast<double>(e - first) / n;
      // Dividing by the number of entries, n + 1, puts the last entry one step short of the first
      // colour. For 0-7, t runs 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, and the next step round is
      // 0 again.
      if (cycle) t = 1.0 - std::abs(1.0 - 2.0 * (e - first) / (n + 1.0));
      for (int k = 0; k < 3; ++k) {
        const double v = c[k] + (c[k + 3] - c[k]) * t;
        colours[3 * e + k] = static_cast<std::uint8_t>(std::lround(v));
      }
    }
  }
}

// "colour C E" maps art character C to palette entry E; "tile N name..." is followed by ten rows
// of ten characters.
Tiles readTileSource(const std::filesystem::path& file) {
  const std::vector<SourceLine> lines = readLines(file, true);
  std::map<char, std::uint8_t> legend;
  Tiles tiles{};
  std::set<int> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = lines[i].text.substr(0, lines[i].text.find('#'));
    const std::vector<std::string> w = words(text);
    if (w.empty()) continue;
    const int number = lines[i].number;
    if (w[0] == "colour") {
      if (w.size() != 3 || w[1].size() != 1) {
        sourceError(file, number, "a legend line is \"colour C ENTRY\"");
      }
      // Characters are resolved while the rows are read, so a legend line must stand before the
      // tiles that use it. Giving a character again changes it for later tiles only.
      legend[w[1][0]] = static_cast<std::uint8_t>(wholeNumber(w[2], 0, 255, file, number, "entry"));
      continue;
    }
    if (w[0] != "tile" || w.size() < 2) {
      sourceError(file, number, "expected \"colour C ENTRY\" or \"tile N name\"");
    }
    const int n = wholeNumber(w[1], 0, 30, file, number, "tile number");
    if (!seen.insert(n).second) sourceError(file, number, "tile " + w[1] + " is drawn twice");
    // The last art row sits at index i + 10, which must exist: a header at index 4 needs at least
    // 15 lines.
    if (i + 10 >= lines.size()) {
      sourceError(file, number, "tile " + w[1] + " needs ten rows after it");
    }
    Image& image = tiles[n];
    for (int r = 0; r < 10; ++r) {
      const SourceLine& row = lines[i + 1 + r];
      // Art rows are taken whole, so a note after the tenth character makes the row too long.
      if (row.text.size() != 10) sourceError(file, row.number, "an art row has ten characters");
      for (int c = 0; c < 10; ++c) {
        const auto found = legend.find(row.text[c]);
        if (found == legend.end()) {
          sourceError(file, row.number,
                      std::string("character '") + row.text[c] + "' has no colour (add \"colour " +
                          row.text[c] + " ENTRY\")");
        }
        const bool ring = r == 0 || r == 9 || c == 0 || c == 9;
        if (ring && found->second != 0 && n != WallImage) {
          sourceError(file, row.number,
                      "tile " + w[1] + ": the outer ring stays transparent (colour 0)");
        }
        if (n == FloorImage && found->second != 0) {
          sourceError(file, row.number, "the floor tile is all colour 0");
        }
        image[r * 10 + c] = found->second;
      }
    }
    // Skips the rows just read; the loop's own ++i then moves to the line after them.
    i += 10;
  }
  // A tile left out would otherwise stay all zeros unnoticed. No single line is to blame, so the
  // error names the last one.
  for (int n = 0; n < 31; ++n) {
    if (!seen.contains(n)) {
      sourceError(file, lines.empty() ? 1 : lines.back().number,
                  "tile " + std::to_string(n) + " is missing");
    }
  }
  return tiles;
}

// "picture FILE" starts a background; "design NAME" and "KEY NUMBER..." lines follow.
std::vector<Background> readBackgroundSource(const std::filesystem::path& file) {
  std::vector<Background> out;
  for (const SourceLine& line : readLines(file, false)) {
    const std::vector<std::string> w = words(line.text);
    if (w.empty()) continue;
    if (w[0] == "picture") {
      if (w.size() != 2) sourceError(file, line.number, "\"picture FILE\" names one file");
      // The source file and line are stored with the picture so that errors found while drawing
      // can still point here.
      out.push_back(Background{file, line.number, w[1], {}, {}});
      continue;
    }
    // This has to come before out.back(), which is undefined on an empty vector.
    if (out.empty()) sourceError(file, line.number, "\"picture FILE\" comes first");
    Background& b = out.back();
    if (w[0] == "design") {
      if (w.size() != 2) sourceError(file, line.number, "\"design NAME\" names one design");
      // A second design line replaces the first, whereas a repeated key is an error. With none at
      // all, the name matches no design and drawBackground reports it.
      b.design = w[1];
      continue;
    }
    if (b.values.contains(w[0])) sourceError(file, line.number, w[0] + " is given twice");
    // The key's own line is kept for later range and count errors. A key without numbers passes
    // here and fails the count check once its design asks for it.
    Background::Value value{line.number, {}};
    for (std::size_t i = 1; i < w.size(); ++i) {
      double v = 0;
      const auto [end, ec] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), v);
      if (ec != std::errc{} || end != w[i].data() + w[i].size()) {
        sourceError(file, line.number, "\"" + w[i] + "\" is not a number");
      }
      value.numbers.push_back(v);
    }
    b.values[w[0]] = value;
  }
  return out;
}

}  // namespace nib::dataset::worlds
