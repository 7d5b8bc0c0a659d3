// SPDX-License-Identifier: GPL-2.0-or-later
// The level file (a whole LevelSet behind a fixed header) and the editor's maze file (one
// MazeGrid). Both are plain byte images; failures after a file is open throw RuntimeError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "level/maze.h"

namespace nib {

constexpr std::size_t LevelFileHeaderSize = 41;
constexpr std::size_t LevelFileSize = LevelFileHeaderSize + sizeof(LevelSet);  // 6,481
constexpr std::size_t MazeFileSize = sizeof(MazeGrid);                         // 640

// The 37 characters of text, an end-of-file mark and three zero bytes.
constexpr std::array<std::uint8_t, LevelFileHeaderSize> LevelFileHeader = [] {
  constexpr char Text[] = "NIBBLOT 2 - MAZE MADNESS. Level file.";
  static_assert(sizeof(Text) - 1 == 37);
  std::array<std::uint8_t, LevelFileHeaderSize> header{};
  for (std::size_t i = 0; i < 37; ++i) header[i] = static_cast<std::uint8_t>(Text[i]);
  header[37] = 0x1A;
  return header;
}();

// True when the file opens for reading (read-only, so a write-protected file counts).
bool fileExists(const std::string& name);

// The game's read: fills `set` from a full level file. A missing file or a wrong header leaves
// the set as it was; a file that ends early throws (code 100) and also leaves it as it was.
void readLevelSet(const std::string& name, LevelSet& set);

// The editor's load: a file of exactly 640 bytes is a maze for level `level` (its counts and the
// other levels stay), anything else must be a full level file replacing the whole set. A level
// outside 0..9 makes the call do nothing.
void loadLevelFile(const std::string& name, LevelSet& set, int level);

// Save the whole set, or one maze without its counts. An empty name does nothing; a failed save
// throws and leaves any existing file untouched.
void writeLevelFile(const std::string& name, const LevelSet& set);
void writeMazeFile(const std::string& name, const MazeGrid& maze);

}  // namespace nib
