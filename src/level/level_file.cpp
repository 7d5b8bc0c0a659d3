// Reading and writing level and maze files. Readers fill a temporary first, so the set changes
// whole or not at all.
#include "level/level_file.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "machine/dos_file.h"

namespace nib {

namespace {

// Reads the header and, when it matches, the set behind it into `out`. False on a wrong header.
bool readFullFile(InputFile& file, LevelSet& out) {
  std::array<std::uint8_t, LevelFileHeaderSize> header;
  file.read(header.data(), header.size());
  if (header != LevelFileHeader) return false;
  file.read(&out, sizeof out);
  return true;
}

}  // namespace

bool fileExists(const std::string& name) {
  return canOpenForReading(name);
}

void readLevelSet(const std::string& name, LevelSet& set) {
  if (name.empty() || !fileExists(name)) return;
  InputFile file(name);
  LevelSet loaded;
  bool matched = readFullFile(file, loaded);
  file.close();
  if (matched) set = loaded;
}

void loadLevelFile(const std::string& name, LevelSet& set, int level) {
  if (level < 0 || level >= LevelCount) return;  // a caller fault; never write outside the set
  if (name.empty() || !fileExists(name)) return;
  InputFile file(name);
  if (file.size() == MazeFileSize) {
    MazeGrid maze;
    file.read(&maze, sizeof maze);
    file.close();
    set[level].maze = maze;
    return;
  }
  LevelSet loaded;
  bool matched = readFullFile(file, loaded);
  file.close();
  if (matched) set = loaded;
}

void writeLevelFile(const std::string& name, const LevelSet& set) {
  if (name.empty()) return;
  std::vector<std::uint8_t> bytes(LevelFileSize);
  std::copy(LevelFileHeader.begin(), LevelFileHeader.end(), bytes.begin());
  std::memcpy(bytes.data() + LevelFileHeaderSize, &set, sizeof set);
  writeFileAtomically(name, bytes);
}

void writeMazeFile(const std::string& name, const MazeGrid& maze) {
  if (name.empty()) return;
  std::span<const std::uint8_t> bytes(maze.cells.data(), maze.cells.size());
  writeFileAtomically(name, bytes);
}

}  // namespace nib
