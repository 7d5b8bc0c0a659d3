// SPDX-License-Identifier: GPL-2.0-or-later
// Source lines, source errors and frame conversion for the data set makers.
#include "screen_util.h"

#include <cstdlib>
#include <stdexcept>

#include "dataset.h"

namespace nib::dataset {

// Source text goes through three stages here: a file is cut into numbered lines, a line loses its
// '#' comment and outer blanks, and what is left is split into words, some of them read as
// numbers. The line number travels with the text so that a bad entry can be reported at its place.
// The frame conversion stands apart and reads only the display's pixels and DAC table.
std::vector<SourceLine> sourceLines(const std::filesystem::path& path) {
  const std::string text = readSource(path);
  std::vector<SourceLine> lines;
  std::size_t at = 0;
  int number = 1;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({number++, std::move(line)});
    // Stepping past the newline means a final newline adds no empty last line, while an empty line
    // in the middle is kept and counted.
    at = end + 1;
  }
  return lines;
}

void sourceError(const std::filesystem::path& path, int line, const std::string& what) {
  throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": " + what);
}

std::string_view stripComment(std::string_view text) {
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) text = text.substr(0, hash);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

double parseNumber(const std::filesystem::path& path, int line, const std::string& word) {
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" leaves end short of the word's
  // end. An empty word would pass that comparison and needs its own test.
  if (word.empty() || end != word.c_str() + word.size()) {
    sourceError(path, line, "'" + word + "' is not a number");
  }
  return value;
}

std::vector<std::uint8_t> frameToRgb(const Display& display) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(FrameSize) * 3);
  for (int i = 0; i < FrameSize; ++i) {
    const std::uint8_t c = display.frame[i];
    for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = dacTo8Bit(display.dac[c * 3 + k] & 63);
  }
  return rgb;
}

}  // namespace nib::dataset
