// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes both level-file readers, the game's (readLevelSet) and the editor's (loadLevelFile, a
// maze file or a whole set), on the same bytes: each changes the set exactly as the file says,
// or not at all.
#include <cstring>

#include "fuzz_support.h"
#include "known_set.h"
#include "level/level_file.h"
#include "machine/runtime_error.h"

namespace nib::fuzz {
namespace {

bool sameBytes(const void* a, const void* b, std::size_t n) {
  return std::memcmp(a, b, n) == 0;
}

// Reads with `read`; true when it threw, and then only a short read may be the reason.
template <typename Read>
bool threwShortRead(Read read) {
  try {
    read();
    return false;
  } catch (const RuntimeError& e) {
    FUZZ_CHECK(e.code == ErrorShortRead);
    return true;
  }
}

}  // namespace
}  // namespace nib::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  using namespace nib::fuzz;
  static Scratch scratch;
  static const LevelSet before = knownSet();
  const std::string name = scratch.put("LEVELS.VEL", data, size);

  const bool header =
      size >= LevelFileHeaderSize && sameBytes(data, LevelFileHeader.data(), LevelFileHeaderSize);
  const bool whole = header && size >= LevelFileSize;
  // Throws exactly when the header or the set behind a good header is cut short.
  const bool shortFile = size < LevelFileHeaderSize || (header && !whole);

  LevelSet game = before;
  FUZZ_CHECK(threwShortRead([&] { readLevelSet(name, game); }) == shortFile);
  if (whole) {
    FUZZ_CHECK(sameBytes(&game, data + LevelFileHeaderSize, sizeof game));
  } else {
    FUZZ_CHECK(sameBytes(&game, &before, sizeof game));
  }

  // The editor's load: exactly 640 bytes are one maze, whatever they hold.
  const int level = size > 0 ? data[size - 1] % LevelCount : 0;
  LevelSet editor = before;
  const bool maze = size == MazeFileSize;
  FUZZ_CHECK(threwShortRead([&] { loadLevelFile(name, editor, level); }) == (!maze && shortFile));
  if (maze) {
    LevelSet expected = before;
    std::memcpy(expected[level].maze.cells.data(), data, MazeFileSize);
    FUZZ_CHECK(sameBytes(&editor, &expected, sizeof editor));
  } else {
    FUZZ_CHECK(sameBytes(&editor, whole ? &game : &before, sizeof editor));
  }
  return 0;
}
