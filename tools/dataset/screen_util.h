// Helpers shared by the start screen, font, sound and level makers: source lines with their
// numbers, errors that name file and line, and the shown graphics frame as RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "machine/display.h"

namespace nib::dataset {

struct SourceLine {
  int number;        // 1-based
  std::string text;  // without the line end; comments are the caller's to strip
};

// The lines of a source file, numbered from 1.
std::vector<SourceLine> sourceLines(const std::filesystem::path& path);

// Throws std::runtime_error "FILE:LINE: what".
[[noreturn]] void sourceError(const std::filesystem::path& path, int line, const std::string& what);

// The line without a '#' comment and without blanks at either end.
std::string_view stripComment(std::string_view text);
// Words separated by blanks or tabs.
std::vector<std::string> splitWords(std::string_view text);

// A number of the line; throws naming the file and line when the word is not one.
double parseNumber(const std::filesystem::path& path, int line, const std::string& word);

// The 320 x 200 graphics frame as shown through the DAC, 3 bytes per pixel.
std::vector<std::uint8_t> frameToRgb(const Display& display);

}  // namespace nib::dataset
