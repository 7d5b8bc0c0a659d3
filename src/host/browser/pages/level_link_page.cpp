// SPDX-License-Identifier: GPL-2.0-or-later
// Both pages: a level link from the address, read for the page's script before the program
// starts and laid out as a level file for it to play or load.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "level/level_file.h"
#include "level/level_link.h"

namespace {

// The set of the level file at `path`; false where that is no whole level file.
bool readSetFile(const char* path, nib::LevelSet& set) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::uint8_t bytes[nib::LevelFileSize + 1];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got != nib::LevelFileSize ||
      std::memcmp(bytes, nib::LevelFileHeader.data(), nib::LevelFileHeaderSize) != 0) {
    return false;
  }
  std::memcpy(&set, bytes + nib::LevelFileHeaderSize, sizeof set);
  return true;
}

bool writeSetFile(const char* path, const nib::LevelSet& set) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool written = std::fwrite(nib::LevelFileHeader.data(), 1, nib::LevelFileHeaderSize, f) ==
                     nib::LevelFileHeaderSize &&
                 std::fwrite(&set, 1, sizeof set, f) == sizeof set;
  written = std::fclose(f) == 0 && written;
  return written;
}

}  // namespace

extern "C" {

// Reads the link `text` (the address after '#') and writes the level file it makes to
// `outFile`: a set's ten levels, or one level as level 1 over the others of the level file at
// `levelFile` (empty levels where that is no level file). Returns 10 for a set, 1 for a level,
// and 0 with the reason in *problem when the link cannot be read.
EMSCRIPTEN_KEEPALIVE int nibReadLink(const char* text, const char* levelFile, const char* outFile,
                                     const char** problem) {
  nib::LevelSet set{};
  nib::LinkKind kind = nib::LinkKind::Level;
  if (!readSetFile(levelFile, set)) set = nib::LevelSet{};
  const nib::LinkProblem p = nib::readLevelLink(text, kind, set);
  if (p != nib::LinkProblem::None) {
    *problem = nib::linkProblemText(p);
    return 0;
  }
  if (!writeSetFile(outFile, set)) {
    *problem = "The link's levels could not be laid out for the program.";
    return 0;
  }
  return kind == nib::LinkKind::Set ? 10 : 1;
}
}
