// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot-levels on small files written by the test: show and build give the same bytes back,
// check reports each finding, and bad input gets one line naming the file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "levels/level_tool.h"
#include "scratch_dir.h"

namespace nib {
namespace {

using levels::runLevelTool;

// What one call of the tool left behind. The tests below expect code 0 for success, with or
// without warnings, 1 for unusable input or a check that found errors, and 2 for a usage mistake.
struct ToolRun {
  int code;
  std::string out, err;
};

// Calls the tool in-process with string streams in place of the real output, so each test can
// compare both texts. The arguments begin with the command word; there is no program name in
// front.
ToolRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = runLevelTool(args, out, err);
  return {code, out.str(), err.str()};
}

// A small playable level: Nibblot's corridor of food, the Mousnters' room under it behind a
// Mousnter wall door.
std::vector<std::string> baseRows() {
  // Starting from solid wall leaves rows 0 and 5 to 19 closed, so a case can carve into them
  // without opening a second way into the corridor. A replaced row must stay 32 characters long
  // unless its length is what is being tested.
  std::vector<std::string> rows(MazeRows, std::string(MazeColumns, '#'));
  rows[1] = "#N.............................#";
  rows[2] = "#.............................o#";
  // The door at column 17 is the only link between the room in row 4 and the corridor. Cases index
  // it as r[3][17], and the homes as r[1][1] and r[4][15], so moving any of them breaks those
  // cases.
  rows[3] = "#################=##############";
  rows[4] = "#              M               #";
  return rows;
}

std::string levelText(const std::vector<std::string>& rows,
                      const std::string& counts = "normal 1 chase 1 hunt 0 bonus 0") {
  std::string text = "; a test level\n" + counts + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

class LevelsToolTest : public ScratchDirTest {
 protected:
  static void putText(const std::string& name, const std::string& text) {
    put(name, Bytes(text.begin(), text.end()));
  }
  // A level file whose ten levels are all `level`.
  std::string levelFileOf(const std::string& levelSource) {
    // The file names are fixed, so a second call within one test overwrites the first level file.
    // The name test.vel also turns up in the heading that show prints.
    const std::string src = path("src.txt");
    std::string text;
    // Ten copies, because build refuses a level file with any other number of levels. It also
    // means that a finding in the level appears under each level number, so a test may look at
    // whichever one it likes.
    for (int n = 0; n < LevelCount; ++n) text += levelSource;
    putText(src, text);
    const std::string vel = path("test.vel");
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_EQ(run({"build", src, vel}).code, 0);
    return vel;
  }
};

TEST_F(LevelsToolTest, ShowThenBuildGivesTheSameBytesForEveryCodeAndCount) {
  // Every code 0..255 somewhere, every count value, so escapes and high counts travel too.
  LevelSet set{};
  for (int n = 0; n < LevelCount; ++n) {
    // The cast keeps the low eight bits. As 7 is odd, any 256 consecutive cells take 256 different
    // codes, so each maze of 640 cells holds all of them, including those that have no character
    // and need a 'code' line.
    for (int i = 0; i < MazeCells; ++i) set[n].maze.cells[i] = static_cast<TileCode>(i * 7 + n);
    // The values stay within a byte and, from the second level on, differ from each other, so
    // swapped counts would show. The last level gets 9, 246, 225 and 209.
    set[n].counts = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(255 - n),
                     static_cast<std::uint8_t>(n * 25), static_cast<std::uint8_t>(200 + n)};
  }
  const std::string vel = path("odd.vel");
  writeLevelFile(vel, set);

  // The whole file through one text file.
  const ToolRun shown = run({"show", vel});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // cells[2] of the first level is 2 * 7 + 0 = 14 and is printed as x 0, y 2, so the cell array
  // runs down a column before it goes on to the next one.
  EXPECT_NE(shown.out.find("code 0 2 14\n"), std::string::npos);  // cell (0, 2) of level 1
  putText(path("all.txt"), shown.out);
  ASSERT_EQ(run({"build", path("all.txt"), path("again.vel")}).code, 0);
  EXPECT_EQ(contents(path("again.vel")), contents(vel));

  // Level by level into a directory of sources.
  std::filesystem::create_directory(dir / "src");
  for (int n = 0; n < LevelCount; ++n) {
    // show counts levels from 1 while sourceName counts from 0: n = 0 asks for level 1 and stores
    // it as level01.txt, the name that build looks for in a directory.
    const ToolRun one = run({"show", vel, std::to_string(n + 1)});
    ASSERT_EQ(one.code, 0) << one.err;
    putText((dir / "src" / levels::sourceName(n)).string(), one.out);
  }
  ASSERT_EQ(run({"build", path("src"), path("fromdir.vel")}).code, 0);
  EXPECT_EQ(contents(path("fromdir.vel")), contents(vel));

  // A maze file comes back as a maze file.
  writeMazeFile(path("one.maz"), set[4].maze);
  const ToolRun maze = run({"show", path("one.maz")});
  ASSERT_EQ(maze.code, 0) << maze.err;
  EXPECT_NE(maze.out.find("\nmaze\n"), std::string::npos);
  putText(path("maze.txt"), maze.out);
  ASSERT_EQ(run({"build", path("maze.txt"), path("again.maz")}).code, 0);
  EXPECT_EQ(contents(path("again.maz")), contents(path("one.maz")));
}

TEST_F(LevelsToolTest, ShowPrintsTheCharactersOfTheNamedCodes) {
  std::vector<std::string> rows = baseRows();
  // The row holds a second N and M. Building still succeeds, since extra homes are a matter for
  // check and not for build.
  rows[5] = "# #.o=+%XNM$####################";
  const ToolRun shown = run({"show", levelFileOf(levelText(rows)), "3"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // The first 15 characters of levelText are its comment line with the newline. The source comment
  // is not kept in the level file, so show puts its own heading there and the rest must match
  // exactly.
  EXPECT_EQ(shown.out, "; test.vel, level 3\n" + levelText(rows).substr(15));
}

TEST_F(LevelsToolTest, BytesBehindTheLevelsAreIgnoredAsTheGameIgnoresThem) {
  const std::string vel = levelFileOf(levelText(baseRows()));
  Bytes longer = contents(vel);
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  put(path("long.vel"), longer);
  const ToolRun shown = run({"show", path("long.vel")});
  EXPECT_EQ(shown.code, 0);
  EXPECT_NE(shown.out.find("; 5 bytes behind the levels are not shown\n"), std::string::npos);
  const ToolRun checked = run({"check", path("long.vel")});
  EXPECT_EQ(checked.code, 0);
  EXPECT_NE(checked.out.find(": warning: 5 bytes behind the levels (the game ignores them)\n"),
            std::string::npos);
  // The note about the extra bytes starts with ';', so build reads it as a comment. The rebuilt
  // file therefore equals the one before the five bytes were added.
  putText(path("long.txt"), shown.out);
  ASSERT_EQ(run({"build", path("long.txt"), path("again.vel")}).code, 0);
  EXPECT_EQ(contents(path("again.vel")), contents(vel));
}

TEST_F(LevelsToolTest, CheckReportsEachFinding) {
  struct Case {
    const char* what;
    // Edits a fresh copy of baseRows, so no case sees the changes of another.
    std::function<void(std::vector<std::string>&)> change;
    std::string counts;
    // Compared as the beginning of the finding, right after the level number, so a long message
    // may be cut off here.
    const char* finding;  // nullptr: the level is ok
    // Decides the exit code only: errors give 1, while a level with nothing but warnings still
    // gives 0.
    bool error;
    const char* below = "";  // lines under the maze
  };
  const std::string plain = "normal 1 chase 1 hunt 0 bonus 0";
  const Case cases[] = {
      {"the base level", [](auto&) {}, plain, nullptr, false},
      {"two Nibblot homes", [](auto& r) { r[2][5] = 'N'; }, plain,
       "error: 2 Nibblot Homes; Nibblot starts on (5, 2)", true},
      {"no Nibblot home", [](auto& r) { r[1][1] = '.'; }, plain, "error: no Nibblot Home", true},
      {"two Mousnters homes", [](auto& r) { r[4][3] = 'M'; }, plain,
       "error: 2 Mousnters Homes; the Mousnters start on (15, 4)", true},
      {"no Mousnters home", [](auto& r) { r[4][15] = ' '; }, plain, "error: no Mousnters Home",
       true},
      {"food walled off", [](auto& r) { r[1][10] = r[2][10] = '#'; }, plain,
       "error: 40 Food or Cracker cells that Nibblot cannot reach from its home, the first at "
       "(11, 1)",
       true},
      {"a Nibblot wall door is no door for Mousnters", [](auto& r) { r[3][17] = '+'; }, plain,
       "error: the Mousnters cannot get from their home (15, 4) to Nibblot's home (1, 1)", true},
      // Across the edge an actor enters any cell, a wall too, and walks on from there.
      // Across the edge an actor enters any cell, a wall too, and walks on from there: Nibblot
      // leaves its home only that way, the Mousnters come in through their own door.
      {"food reached only across the edge, through a wall",
       [](auto& r) {
         // Nibblot's home moves to (31, 1) with a wall at its left. Going right it enters the wall
         // cell (0, 1) and from there reaches the food at (1, 1).
         r[1] = "#" + std::string(29, '.') + "#N";
         // Without this door the Mousnters could not reach the moved home: they come from (30, 2)
         // through (31, 2) and up to (31, 1).
         r[2][31] = '=';
       },
       plain,
       "warning: Nibblot can cross the edge from (31, 1) into (0, 1), a cell it may not "
       "enter otherwise",
       false},
      {"a tunnel that ends in a Mousnter wall", [](auto& r) { r[2][0] = '=', r[2][31] = 'o'; },
       plain, "warning: Nibblot can cross the edge from (31, 2) into (0, 2)", false},
      {"a tunnel open on both sides", [](auto& r) { r[2][0] = '.', r[2][31] = 'o'; }, plain,
       nullptr, false},
      {"nine Mousnters", [](auto&) {}, "normal 3 chase 3 hunt 3 bonus 0",
       "error: 9 Mousnters (3 Normal, 3 Chase, 3 Hunt); the game makes the first 8 only", true},
      {"eight Mousnters", [](auto&) {}, "normal 2 chase 3 hunt 3 bonus 0", nullptr, false},
      {"a bonus tile, code 10 itself", [](auto& r) { r[6][4] = '$'; }, plain, nullptr, false},
      {"a code above 10", [](auto& r) { r[6][4] = '?'; }, plain,
       "error: 1 cell holds a tile code above 10, the first at (4, 6) (code 11)", true,
       "code 4 6 11\n"},
      {"nothing to eat",
       [](auto& r) {
         // Rows 1 and 2 hold all the food of the base level, the Cracker at (30, 2) included.
         for (int y : {1, 2})
           for (char& c : r[y])
             if (c == '.' || c == 'o') c = ' ';
       },
       plain, "error: no Food and no Cracker", true},
      {"a bonus count", [](auto&) {}, "normal 1 chase 1 hunt 0 bonus 7",
       "warning: bonus count 7 is not 0", false},
      {"a winding corridor longer than a one-byte map",
       [](auto& r) {
         // Both rows are walled up first, because the open room in row 4 would be a short cut
         // beside row 5. Only column 1 then joins the corridor above to the winding part below.
         r[3] = r[4] = std::string(MazeColumns, '#');
         r[3][1] = '=';
         r[4][1] = 'M';
         for (int y = 5; y < MazeRows; y += 2) r[y] = "#" + std::string(30, ' ') + "#";
         // The gaps alternate between column 30 (rows 6, 10, 14, 18) and column 1 (rows 8, 12,
         // 16), which forces a walk along the full width of each open row. From (1, 19) up to (1,
         // 5) that is 8 * 29 + 14 = 246 steps, then 4 more to (1, 1) and 29 to (30, 1): 279 in
         // all.
         for (int y = 6; y < MazeRows; y += 2) r[y][y % 4 == 2 ? 30 : 1] = ' ';
       },
       plain, "warning: a distance map path of 279 steps (a one-byte map holds 253)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rows = baseRows();
    c.change(rows);
    const std::string text = levelText(rows, c.counts) + c.below;
    const ToolRun checked = run({"check", levelFileOf(text)});
    EXPECT_EQ(checked.code, c.error ? 1 : 0) << checked.out;
    EXPECT_EQ(checked.err, "");
    if (c.finding == nullptr) {
      // Exit code 0 alone would also fit a level with warnings, so the summary must show zero of
      // them too.
      EXPECT_NE(checked.out.find("level 10: ok\n"), std::string::npos) << checked.out;
      EXPECT_NE(checked.out.find(": no errors, 0 warnings\n"), std::string::npos) << checked.out;
    } else {
      EXPECT_NE(checked.out.find(std::string("level 7: ") + c.finding), std::string::npos)
          << checked.out;
    }
  }
}

TEST_F(LevelsToolTest, BadInputGetsOneLineNamingFileAndLineAndWritesNothing) {
  const std::string good = levelText(baseRows());
  auto rowsWith = [](int y, const std::string& row) {
    std::vector<std::string> rows = baseRows();
    rows[static_cast<std::size_t>(y)] = row;
    return levelText(rows);
  };
  // Some cases need a full set of ten, but many pass a single level: a fault on a line is reported
  // before the number of levels is looked at.
  auto ten = [](const std::string& level) {
    std::string text;
    for (int n = 0; n < LevelCount; ++n) text += level;
    return text;
  };
  Bytes header(LevelFileHeader.begin(), LevelFileHeader.end());
  Bytes shortFile = header;
  // The header is intact and one byte is missing at the end, so the complaint must be about the
  // length, 6480 instead of 6481, and not about the header.
  shortFile.resize(LevelFileSize - 1);
  Bytes wrongHeader(LevelFileSize);
  std::copy(LevelFileHeader.begin(), LevelFileHeader.end(), wrongHeader.begin());
  // The size is right and the other header bytes match, so this single byte has to be enough for
  // the file to be refused.
  wrongHeader[37] = 0;  // the end-of-file mark
  struct Case {
    const char* what;
    std::string source;           // text put into in.txt ("" puts nothing)
    // An optional, because an empty file and no file are different cases: Bytes{} writes an in.vel
    // of zero bytes, while {} writes none.
    std::optional<Bytes> binary;  // bytes put into in.vel
    std::vector<std::string> args;
    // Must begin with @, since the loop replaces the first character with the directory without
    // looking at it.
    std::string line;  // what stderr holds, `dir` written as @
  };
  const Case cases[] = {
      {"a missing source",
       "",
       {},
       {"build", "@/none.txt", "@/out.vel"},
       "@/none.txt: cannot open: No such file or directory"},
      {"a directory without its sources",
       "",
       {},
       {"build", "@", "@/out.vel"},
       // the tool joins the folder and the name, with the system's own separator
       "@" + std::string(1, static_cast<char>(std::filesystem::path::preferred_separator)) +
           "level01.txt: cannot open: No such file or directory"},
      {"a missing level file",
       "",
       {},
       {"show", "@/none.vel"},
       "@/none.vel: cannot open: No such file or directory"},
      {"a wrong header",
       "",
       wrongHeader,
       {"check", "@/in.vel"},
       "@/in.vel: not a level file: its first 41 bytes are not the level file header (and it is "
       "not a 640-byte maze file)"},
      {"a short level file",
       "",
       shortFile,
       {"show", "@/in.vel"},
       "@/in.vel: short file: 6480 bytes, a level file has 6481"},
      {"an empty file",
       "",
       Bytes{},
       {"check", "@/in.vel"},
       "@/in.vel: not a level file: its first 41 bytes are not the level file header (and it is "
       "not a 640-byte maze file)"},
      {"a level for a maze file",
       "",
       Bytes(MazeFileSize),
       {"show", "@/in.vel", "2"},
       "@/in.vel: is a maze file: it holds one maze and no levels"},
      {"a maze cut short",
       good.substr(0, good.size() - 33 * 3),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:2: the maze below this line ends after 17 rows; a maze has 20 rows of 32 "
       "characters"},
      {"a row too short",
       ten(rowsWith(6, std::string(31, '#'))),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:9: a maze row has 32 characters, this one 31 (blanks at the end lost?)"},
      {"a row too long",
       rowsWith(0, std::string(33, '#')),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:3: a maze row has 32 characters, this one 33"},
      {"an unknown character",
       rowsWith(2, "#..............a...............#"),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:5: unknown character 'a' in column 15"},
      {"a tab in a row",
       rowsWith(2, "#.\t............................#"),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:5: unknown character byte 9 in column 2"},
      {"a count out of range",
       ten(levelText(baseRows(), "normal 1 chase 256 hunt 0 bonus 0")),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:2: expected 'normal N chase N hunt N bonus N' (each 0..255)"},
      {"counts out of order",
       levelText(baseRows(), "normal 1 hunt 0 chase 1 bonus 0"),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:2: expected 'normal N chase N hunt N bonus N' (each 0..255)"},
      {"a stray line",
       good + "hello\n",
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:23: unexpected line: expected a counts line 'normal N chase N hunt N bonus N' "
       "(each 0..255), 'maze', a 'code X Y N' line or a ';' comment"},
      {"an escape without its code",
       rowsWith(7, "#####?##########################"),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:10: the '?' at (5, 7) has no line 'code 5 7 N' below the maze"},
      {"a code for a cell that is no escape",
       good + "code 5 7 200\n",
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:23: cell (5, 7) of the maze is not a '?'"},
      {"a second code for a cell",
       rowsWith(7, "#####?##########################") + "code 5 7 200\ncode 5 7 201\n",
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:24: a second code for this cell (the first is on line 23)"},
      {"a code out of range",
       rowsWith(7, "#####?##########################") + "code 5 7 300\n",
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:23: expected 'code X Y N' (X 0..31, Y 0..19, N the tile code 0..255)"},
      {"a code before any level",
       "code 1 1 20\n" + good,
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:1: a 'code' line before any level"},
      {"nine levels",
       ten(good).substr(good.size()),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt: holds 9 levels; a level file has 10 (or one 'maze' for a maze file)"},
      {"a bare maze among levels",
       good + "maze\n" + good.substr(good.find('\n', 16) + 1),
       {},
       {"build", "@/in.txt", "@/out.vel"},
       "@/in.txt:23: a 'maze' without counts belongs alone in a file (a maze file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts in an empty directory. A leftover in.txt, in.vel or out.vel from the case
    // before would spoil the missing-file cases and the check that nothing was written.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    if (!c.source.empty()) putText(path("in.txt"), c.source);
    if (c.binary) put(path("in.vel"), *c.binary);
    std::vector<std::string> args;
    for (std::string a : c.args) {
      // Only a leading @ stands for the scratch directory; "@" alone becomes the directory itself.
      if (a[0] == '@') a = dir.string() + a.substr(1);
      args.push_back(a);
    }
    std::string line = c.line;
    line.replace(0, 1, dir.string());
    const ToolRun r = run(args);
    EXPECT_EQ(r.code, 1);
    // Comparing the whole text, not searching in it, is what proves that there is exactly one
    // line.
    EXPECT_EQ(r.err, "nibblot-levels: " + line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(path("out.vel")));
  }
}

TEST_F(LevelsToolTest, AFailedBuildLeavesTheOldFileAndUsageMistakesExitTwo) {
  const std::string vel = levelFileOf(levelText(baseRows()));
  const Bytes before = contents(vel);
  // The counts line stops after its first pair, so the build fails while reading the source. The
  // target given is the good file from above, which must keep its bytes.
  putText(path("bad.txt"), levelText(baseRows(), "normal 1"));
  EXPECT_EQ(run({"build", path("bad.txt"), vel}).code, 1);
  EXPECT_EQ(contents(vel), before);

  // The empty list stands for a call without arguments. A level number outside 1 to 10 counts as a
  // usage mistake, unlike a level number for a maze file, which exits with 1. The last entry names
  // a source that would fail with 1, so getting 2 shows that the empty target name is noticed
  // first.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"make"},
                                             {"build", path("bad.txt")},
                                             {"show", vel, "11"},
                                             {"show", vel, "x"},
                                             {"check"},
                                             {"check", vel, vel},
                                             {"build", path("bad.txt"), ""}}) {
    const ToolRun r = run(args);
    // The guard is needed because the first list has no element 0 to print.
    EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("usage: nibblot-levels"), std::string::npos);
  }
  // Help that was asked for is a success and goes to the normal output; the usage text after a
  // mistake goes to the error stream.
  const ToolRun help = run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("  check FILE "), std::string::npos);
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace nib
