// SPDX-License-Identifier: GPL-2.0-or-later
// The text form of levels: a counts line and 20 rows of 32 characters, one character per tile
// code, with escape lines for codes that have no character. Read and written here only.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "level/maze.h"

namespace nib::levels {

// The character a code is written as; 0 for the codes that need an escape line.
char charForCode(TileCode code);
// The code of a maze character; false for a character that is no tile (the escape mark too).
bool codeForChar(char c, TileCode& code);
constexpr char EscapeMark = '?';

// A source that cannot be read as levels. what() is "FILE:LINE: message", or "FILE: message"
// when no line is to blame.
class SourceError : public std::runtime_error {
 public:
  SourceError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                           message) {}
};

// One level of a source: a full record, or a bare maze (a "maze" line instead of counts, as a
// maze file has no counts).
struct SourceLevel {
  LevelRecord record;
  bool bareMaze = false;
  int line = 0;  // of its counts or "maze" line
};

// Every level of `text`, in order; throws SourceError naming `file` and the line at fault.
std::vector<SourceLevel> parseLevels(std::string_view text, const std::string& file);

// A level in the text form, ending with a line end. `title` becomes a comment line above it
// when it is not empty.
std::string formatLevel(const LevelRecord& level, const std::string& title);
// A maze without counts, under a "maze" line.
std::string formatMaze(const MazeGrid& maze, const std::string& title);

}  // namespace nib::levels
