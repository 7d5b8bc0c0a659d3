// SPDX-License-Identifier: GPL-2.0-or-later
// Level and maze files: the byte layout, what each reader makes of every kind of file, and saves
// that never damage the file already there.
#include "level/level_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "level/level_file_fixture.h"
#include "machine/runtime_error.h"
#include "scratch_dir.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

// Values count up from 0 to `highest` and start over, so 9 gives 0 to 9 repeated 64 times. With
// 255 the divisor is 256, and byte 256 is 0 again.
Bytes mazeBytes(std::uint8_t highest) {
  Bytes b(640);
  for (int i = 0; i < 640; ++i) b[i] = static_cast<std::uint8_t>(i % (highest + 1));
  return b;
}

// Takes its bytes by value, so the caller's image stays whole and one image can serve many cases.
// `at` must lie inside the image, because the index is not checked.
Bytes with(Bytes b, std::size_t at, std::uint8_t value) {
  b[at] = value;
  return b;
}

// Also lengthens: resize appends zero bytes, which is how a 640-byte maze becomes the 641-byte
// case.
Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// What a reader did with the set it was given.
enum class Outcome { Unchanged, WholeSet, MazeOnly, ShortRead };

// One file put before both readers, with the result expected of each. They part over a 640-byte
// file: the editor's loader takes it as one maze, while the game's reader looks for the level
// header in it.
struct ReadCase {
  const char* what;
  std::optional<Bytes> file;  // nullopt: no file of that name
  Outcome gameRead;           // readLevelSet
  Outcome editorLoad;         // loadLevelFile into level 4
};

std::vector<ReadCase> readCases() {
  const Bytes full = imageOf(patternedSet(1));
  // Exactly a maze's size, yet its first 41 bytes are a valid level header. The game's reader
  // accepts the header and then finds 599 bytes where 6440 should follow, a short read; the
  // editor's loader still takes it as a maze.
  Bytes mazeWithHeader = mazeBytes(255);
  std::copy_n(full.begin(), 41, mazeWithHeader.begin());
  Bytes longer = full;
  longer.insert(longer.end(), 500, 0xEE);
  return {
      {"no such file", std::nullopt, Outcome::Unchanged, Outcome::Unchanged},
      {"whole file", full, Outcome::WholeSet, Outcome::WholeSet},
      {"longer file, tail ignored", longer, Outcome::WholeSet, Outcome::WholeSet},
      {"one text byte differs", with(full, 10, 'X'), Outcome::Unchanged, Outcome::Unchanged},
      {"letter case differs", with(full, 0, 'n'), Outcome::Unchanged, Outcome::Unchanged},
      {"end mark differs", with(full, 37, 0x1B), Outcome::Unchanged, Outcome::Unchanged},
      {"first zero byte set", with(full, 38, 1), Outcome::Unchanged, Outcome::Unchanged},
      {"last zero byte set", with(full, 40, 0x20), Outcome::Unchanged, Outcome::Unchanged},
      {"empty file", Bytes{}, Outcome::ShortRead, Outcome::ShortRead},
      {"shorter than the header", cut(full, 40), Outcome::ShortRead, Outcome::ShortRead},
      {"header only", cut(full, 41), Outcome::ShortRead, Outcome::ShortRead},
      {"one byte short", cut(full, 6480), Outcome::ShortRead, Outcome::ShortRead},
      {"maze file", mazeBytes(9), Outcome::Unchanged, Outcome::MazeOnly},
      {"maze file beginning with the header", mazeWithHeader, Outcome::ShortRead,
       Outcome::MazeOnly},
      {"641 bytes is no maze", cut(mazeBytes(9), 641), Outcome::Unchanged, Outcome::Unchanged},
      {"639 bytes is no maze", cut(mazeBytes(9), 639), Outcome::Unchanged, Outcome::Unchanged},
  };
}

// Compares the whole set, so a stray write to another level or to the counts fails too. `level`
// and `file` matter only for MazeOnly, the one case that dereferences `file`; a missing file's
// nullopt must not be paired with it.
void expectOutcome(Outcome outcome, const LevelSet& before, const LevelSet& after,
                   const std::optional<Bytes>& file, int level) {
  switch (outcome) {
    case Outcome::Unchanged:
    // A short read must leave the set as it was, too: the reader may not hand over part of a file
    // before it throws.
    case Outcome::ShortRead:
      EXPECT_TRUE(after == before);
      break;
    case Outcome::WholeSet:
      // Seed 1 has to match the set readCases() builds its image from.
      EXPECT_TRUE(after == patternedSet(1));
      break;
    case Outcome::MazeOnly: {
      // Only the 640 maze bytes of that level are replaced; its four counts must stay the
      // caller's.
      LevelSet expected = before;
      std::memcpy(expected[level].maze.cells.data(), file->data(), 640);
      EXPECT_TRUE(after == expected);
      break;
    }
  }
}

// Runs `read` and checks how it ends; what it did to the set is left to expectOutcome. A file that
// is merely not a level file must be passed over without an exception, and only one that ends
// early throws. The file name is fixed here, so callers must read NIBBLOT.VEL.
template <typename F>
void expectRead(Outcome outcome, F&& read) {
  if (outcome != Outcome::ShortRead) {
    EXPECT_NO_THROW(read());
    return;
  }
  try {
    read();
    ADD_FAILURE() << "no RuntimeError thrown";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, ErrorShortRead);
    EXPECT_EQ(e.operation, "read");
    EXPECT_EQ(e.file, "NIBBLOT.VEL");
  }
}

TEST_F(LevelFileTest, ReadersTakeWhatEachFileHolds) {
  const LevelSet before = patternedSet(77);
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's file, so that the case without a file really has none. Removing a
    // name that does not exist is no error.
    fs::remove("NIBBLOT.VEL");
    if (c.file) put("NIBBLOT.VEL", *c.file);

    LevelSet game = before;
    expectRead(c.gameRead, [&] { readLevelSet("NIBBLOT.VEL", game); });
    expectOutcome(c.gameRead, before, game, c.file, 0);

    LevelSet editor = before;
    expectRead(c.editorLoad, [&] { loadLevelFile("NIBBLOT.VEL", editor, 4); });
    expectOutcome(c.editorLoad, before, editor, c.file, 4);
  }
}

TEST_F(LevelFileTest, EmptyNameDoesNothing) {
  put("x", imageOf(patternedSet(1)));
  const LevelSet before = patternedSet(2);
  LevelSet set = before;
  readLevelSet("", set);
  loadLevelFile("", set, 0);
  EXPECT_TRUE(set == before);
  writeLevelFile("", set);
  writeMazeFile("", set[0].maze);
  // Neither writer may have made a file, under any name.
  EXPECT_EQ(entries(), std::vector<std::string>{"x"});
}

TEST_F(LevelFileTest, LevelOutsideTheSetIsIgnored) {
  put("maze.mz", mazeBytes(9));
  const LevelSet before = patternedSet(3);
  // The set's levels are 0 to 9, so -1 and 10 lie just outside either end. A maze file is used
  // because its load depends on the level number.
  for (int level : {-1, 10, 1000}) {
    LevelSet set = before;
    loadLevelFile("maze.mz", set, level);
    EXPECT_TRUE(set == before) << level;
  }
}

TEST_F(LevelFileTest, LevelFileIsTheHeaderThenTheRecords) {
  const LevelSet set = patternedSet(5);
  writeLevelFile("out.vel", set);
  const Bytes file = contents("out.vel");
  // Stops the test here if the size is wrong, since the indexing below relies on it: 41 header
  // bytes and 10 records of 644 make 6481.
  ASSERT_EQ(file.size(), 6481u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 37), HeaderText);
  EXPECT_EQ(Bytes(file.begin() + 37, file.begin() + 41), (Bytes{0x1A, 0, 0, 0}));
  for (int n = 0; n < LevelCount; ++n) {
    // Record 9 starts at 41 + 5796 = 5837 and ends with the file at 6481. Within a record, cell
    // (x, y) is at 20 * x + y, so (3, 7) is byte 67 and (31, 19) is byte 639, the last before the
    // four counts.
    const std::size_t record = 41 + 644 * n;
    EXPECT_EQ(file[record + 20 * 3 + 7], set[n].maze.at(3, 7));
    EXPECT_EQ(file[record + 20 * 31 + 19], set[n].maze.at(31, 19));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(file[record + 640 + k], set[n].counts[k]);
  }
  EXPECT_EQ(file, imageOf(set));
}

TEST_F(LevelFileTest, EveryByteValueSurvivesSaveAndLoad) {
  LevelSet set = patternedSet(9);  // codes above 9 and count byte 3 included
  set[7].counts[CountBonus] = 0xFF;
  writeLevelFile("round.vel", set);
  LevelSet game{};
  readLevelSet("round.vel", game);
  EXPECT_TRUE(game == set);
  LevelSet editor{};
  loadLevelFile("round.vel", editor, 0);
  EXPECT_TRUE(editor == set);

  writeMazeFile("round.mz", set[2].maze);
  EXPECT_EQ(contents("round.mz"), Bytes(set[2].maze.cells.begin(), set[2].maze.cells.end()));
  LevelSet other = patternedSet(40);
  const LevelSet before = other;
  loadLevelFile("round.mz", other, 6);
  EXPECT_TRUE(other[6].maze == set[2].maze);
  EXPECT_EQ(other[6].counts, before[6].counts);
  // Level 6 was meant to change, so it is put back; the whole-set comparison then shows that the
  // other nine were left alone.
  other[6] = before[6];
  EXPECT_TRUE(other == before);
}

// One name goes from 9000 bytes to 6481, to 640 and back to 6481. A save that wrote over the start
// without shortening the file would leave an old tail and fail the size checks.
TEST_F(LevelFileTest, SavingAgainCutsTheFileToSize) {
  put("same", Bytes(9000, 0x33));
  writeLevelFile("same", patternedSet(1));
  EXPECT_EQ(contents("same").size(), 6481u);
  writeMazeFile("same", patternedSet(1)[0].maze);
  EXPECT_EQ(contents("same").size(), 640u);
  writeLevelFile("same", patternedSet(2));
  EXPECT_EQ(contents("same"), imageOf(patternedSet(2)));
}

TEST_F(LevelFileTest, WriteProtectedFileStillLoads) {
  writeLevelFile("locked.vel", patternedSet(1));
  // Without a write bit, a reader that asked for write access would be refused, except when run as
  // root, whom the mode does not stop.
  ASSERT_EQ(::chmod("locked.vel", 0444), 0);
  EXPECT_TRUE(fileExists("locked.vel"));
  LevelSet game{};
  readLevelSet("locked.vel", game);
  EXPECT_TRUE(game == patternedSet(1));
  LevelSet editor{};
  loadLevelFile("locked.vel", editor, 0);
  EXPECT_TRUE(editor == patternedSet(1));
  ::chmod("locked.vel", 0644);  // Windows removes no read-only file, the scratch folder's too
}

TEST_F(LevelFileTest, FailedSaveThrowsAndKeepsTheOldFile) {
  fs::create_directory("taken");
  put("taken/old.vel", imageOf(patternedSet(1)));
  struct Case {
    std::string name;
    // Both names fail before a byte is written: the first has no parent folder, the second is
    // itself a folder.
    const char* operation;
  } cases[] = {{"missing-dir/new.vel", "create"}, {"taken", "create"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool maze : {false, true}) {
      try {
        if (maze)
          writeMazeFile(c.name, patternedSet(2)[0].maze);
        else
          writeLevelFile(c.name, patternedSet(2));
        ADD_FAILURE() << "no RuntimeError thrown";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.file, c.name);
        EXPECT_EQ(e.operation, c.operation);
        EXPECT_NE(e.code, 0);
      }
    }
  }
  // No missing folder was made on the way, and no temporary file was left beside the target.
  EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
  EXPECT_EQ(contents("taken/old.vel"), imageOf(patternedSet(1)));
  // Counts the entries inside the folder as well, where a leftover would not show in the listing
  // above.
  EXPECT_EQ(std::distance(fs::directory_iterator("taken"), {}), 1);
}

}  // namespace
}  // namespace nib
