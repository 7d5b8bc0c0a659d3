// nibblot-levels: compiles level sources into level files, prints level files as sources, and
// checks levels. Nothing is written unless the whole input was read.
#include "levels/level_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "level/level_file.h"
#include "levels/level_check.h"
#include "machine/dos_file.h"
#include "machine/runtime_error.h"

namespace nib::levels {

namespace {

// Goes to `out` for --help and to `err` after a usage problem. The tile characters and line forms
// named here repeat what level_text.cpp accepts, so a change there needs one here.
constexpr const char* Usage =
    "usage: nibblot-levels COMMAND ...\n"
    "  build SOURCE OUT    compile level sources into the level file OUT. SOURCE is a directory\n"
    "                      holding level01.txt .. level10.txt (one level each), or one text file\n"
    "                      holding ten levels as 'show' prints them, or a single 'maze' (OUT is\n"
    "                      then a 640-byte maze file)\n"
    "  show FILE [LEVEL]   print the levels of a level file (only LEVEL, 1..10, when given) or\n"
    "                      the maze of a maze file, in the text form 'build' reads\n"
    "  check FILE          report per level what makes it unplayable (error) or odd (warning);\n"
    "                      exit status 1 when a level has an error\n"
    "  --help              print this text\n"
    "Text form: 20 rows of 32 characters under a line 'normal N chase N hunt N bonus N':\n"
    "  ' ' nothing  '#' wall  '.' food  'o' cracker  '=' Mousnter wall  '+' Nibblot wall\n"
    "  '%' both wall  'X' black hole  'N' Nibblot Home  'M' Mousnters Home  '$' bonus\n"
    "  '?' a code without a character, given by a line 'code X Y N' below the maze\n"
    "Lines starting with ';' are comments. Exit status: 0 done, 1 failed, 2 wrong usage.\n";

// Reads the whole file into memory and turns each failure into a SourceError without a line
// number. An empty file is no failure and gives an empty vector.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  // Tested first because on some systems opening a directory for reading succeeds and only the
  // read fails.
  if (std::filesystem::is_directory(path)) throw SourceError(path, 0, "is a directory, not a file");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw SourceError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[8192];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error, so only ferror can tell a complete file from
  // a broken read.
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int code = errno;
  std::fclose(f);
  if (failed) throw SourceError(path, 0, std::string("cannot read: ") + std::strerror(code));
  return bytes;
}

std::vector<SourceLevel> readSourceFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readBytes(path);
  // The view is valid only as long as `bytes`. The levels returned hold copies of the tiles and no
  // views, so they may outlive it.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return parseLevels(text, path);
}

// A binary file as the programs read it: a maze file (exactly 640 bytes) or a full level file.
struct LevelFile {
  // Decides which of the other members count: `maze` when true, `set` and `extraBytes` when false.
  bool isMaze = false;
  MazeGrid maze;
  LevelSet set{};
  std::size_t extraBytes = 0;  // behind the ten levels, ignored by the game
};

LevelFile readLevelFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readBytes(path);
  LevelFile file;
  // The size alone makes it a maze file, before any look at the content, as such a file has no
  // header to recognize.
  if (bytes.size() == MazeFileSize) {
    file.isMaze = true;
    std::memcpy(file.maze.cells.data(), bytes.data(), MazeFileSize);
    return file;
  }
  // The length test must come first, since the comparison reads a full header's worth of bytes.
  if (bytes.size() < LevelFileHeaderSize ||
      !std::equal(LevelFileHeader.begin(), LevelFileHeader.end(), bytes.begin())) {
    throw SourceError(path, 0,
                      "not a level file: its first 41 bytes are not the level file header (and "
                      "it is not a 640-byte maze file)");
  }
  if (bytes.size() < LevelFileSize) {
    throw SourceError(path, 0,
                      "short file: " + std::to_string(bytes.size()) + " bytes, a level file has " +
                          std::to_string(LevelFileSize));
  }
  // The records are copied as raw bytes, so LevelSet's layout in memory has to be the layout in
  // the file. The size test above makes sure enough bytes are there.
  std::memcpy(static_cast<void*>(file.set.data()), bytes.data() + LevelFileHeaderSize,
              sizeof(LevelSet));
  file.extraBytes = bytes.size() - LevelFileSize;
  return file;
}

// Reads LEVEL as the user counts, from 1. "7" and "07" both give 7 and "10" gives 10, while "0",
// "11" and "-1" give nothing.
std::optional<int> levelNumber(const std::string& word) {
  if (word.size() < 1 || word.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > LevelCount) return std::nullopt;
  return n;
}

// Reads and checks the complete source before it touches OUT, so a faulty source throws while an
// existing OUT is still as it was.
int build(const std::string& source, const std::string& outPath, std::ostream& out) {
  const std::vector<SourceLevel> levels = readSources(source);
  if (levels.size() == 1 && levels[0].bareMaze) {
    const MazeGrid& maze = levels[0].record.maze;
    writeFileAtomically(outPath, std::span<const std::uint8_t>(maze.cells.data(), MazeFileSize));
    out << outPath << ": maze file written\n";
    return ExitOk;
  }
  // Indexing up to LevelCount relies on readSources, which returns either a lone bare maze,
  // handled above, or exactly ten levels with counts.
  LevelSet set{};
  for (int n = 0; n < LevelCount; ++n) set[n] = levels[n].record;
  writeLevelFile(outPath, set);
  out << outPath << ": " << LevelCount << " levels written\n";
  return ExitOk;
}

// Prints text that 'build' can read again: all ten levels make a one-file source, a single level
// fits one file of a source directory, and a maze file gives a 'maze' source.
int show(const std::string& path, std::optional<int> only, std::ostream& out) {
  const LevelFile file = readLevelFile(path);
  const std::string name = std::filesystem::path(path).filename().string();
  if (file.isMaze) {
    if (only) throw SourceError(path, 0, "is a maze file: it holds one maze and no levels");
    out << formatMaze(file.maze, name + ", a maze file");
    return ExitOk;
  }
  for (int n = 0; n < LevelCount; ++n) {
    // `only` counts from 1 and n from 0, so LEVEL 3 prints set[2].
    if (only && *only != n + 1) continue;
    if (!only && n > 0) out << '\n';
    out << formatLevel(file.set[n], name + ", level " + std::to_string(n + 1));
  }
  if (file.extraBytes != 0 && !only) {
    // Starts with ';' so that the output remains a valid source with this note in it.
    out << "; " << file.extraBytes << " bytes behind the levels are not shown\n";
  }
  return ExitOk;
}

// Reports every level even after one has failed, then ends with a summary line. Only errors change
// the exit status; a file with nothing but warnings still gives ExitOk.
int check(const std::string& path, std::ostream& out) {
  const LevelFile file = readLevelFile(path);
  // The two count different things: `failing` is the number of levels with an error, however many
  // errors each has, and `warnings` is the number of single warnings. Two bad levels and one
  // warning end as "2 levels with errors, 1 warning".
  int failing = 0, warnings = 0;
  auto report = [&](const std::string& what, const std::vector<Finding>& findings) {
    if (findings.empty()) out << what << ": ok\n";
    for (const Finding& f : findings) {
      out << what << ": " << (f.error ? "error: " : "warning: ") << f.text << '\n';
      if (!f.error) ++warnings;
    }
    if (hasError(findings)) ++failing;
  };
  if (file.isMaze) {
    // checkLevel wants a record, so the maze gets one with zero counts; the `true` keeps those
    // made-up counts from being checked.
    report("maze", checkLevel(LevelRecord{file.maze, {}}, true));
  } else {
    for (int n = 0; n < LevelCount; ++n) {
      report("level " + std::to_string(n + 1), checkLevel(file.set[n]));
    }
  }
  if (file.extraBytes != 0) {
    out << path << ": warning: " << file.extraBytes
        << " bytes behind the levels (the game ignores them)\n";
    // Belongs to the file and not to a level, so it is added here and not through `report`.
    ++warnings;
  }
  std::string verdict = "no errors";
  if (failing != 0) {
    verdict = file.isMaze ? "the maze has errors"
                          : std::to_string(failing) + (failing == 1 ? " level" : " levels") +
                                " with errors";
  }
  out << path << ": " << verdict << ", " << warnings << (warnings == 1 ? " warning" : " warnings")
      << '\n';
  return failing == 0 ? ExitOk : ExitFailed;
}

// Returns the exit status so that callers can report and leave in one statement.
int usage(std::ostream& err, const std::string& problem) {
  err << "nibblot-levels: " << problem << '\n' << Usage;
  return ExitUsage;
}

}  // namespace

// n counts from 0 and the names from 1: 0 gives "level01.txt", 8 "level09.txt" and 9
// "level10.txt".
std::string sourceName(int n) {
  return std::string("level") + (n < 9 ? "0" : "") + std::to_string(n + 1) + ".txt";
}

// Hands back one of two shapes, and callers index the result on the strength of it: one bare maze,
// only possible from a single file, or exactly LevelCount levels that all have counts. Anything
// else throws.
std::vector<SourceLevel> readSources(const std::string& path) {
  // A path that does not exist is no directory either, so it goes on to readBytes, which reports
  // that it cannot be opened.
  if (!std::filesystem::is_directory(path)) {
    std::vector<SourceLevel> levels = readSourceFile(path);
    if (levels.size() == 1 && levels[0].bareMaze) return levels;
    // Runs before the count is checked, so a maze mixed in with levels is named with its line
    // instead of showing up only as a wrong total.
    for (const SourceLevel& level : levels) {
      if (level.bareMaze) {
        throw SourceError(path, level.line,
                          "a 'maze' without counts belongs alone in a file (a maze file)");
      }
    }
    if (levels.size() != LevelCount) {
      throw SourceError(path, 0,
                        "holds " + std::to_string(levels.size()) +
                            " levels; a level file has 10 (or one 'maze' for a maze file)");
    }
    return levels;
  }
  std::vector<SourceLevel> levels;
  for (int n = 0; n < LevelCount; ++n) {
    const std::string file = (std::filesystem::path(path) / sourceName(n)).string();
    std::vector<SourceLevel> found = readSourceFile(file);
    if (found.empty()) throw SourceError(file, 0, "holds no level");
    if (found.size() > 1) {
      // Points at the line where the second level begins, as the first one is in order.
      throw SourceError(file, found[1].line, "a second level; each file holds one level");
    }
    if (found[0].bareMaze) {
      throw SourceError(file, found[0].line, "expected the counts line, not 'maze'");
    }
    levels.push_back(found[0]);
  }
  return levels;
}

LevelSet compileDirectory(const std::string& dir) {
  // readSources would take a plain file too, and could return a single maze; the loop below would
  // then read past the end of the list.
  if (!std::filesystem::is_directory(dir)) throw SourceError(dir, 0, "is not a directory");
  const std::vector<SourceLevel> levels = readSources(dir);
  LevelSet set{};
  for (int n = 0; n < LevelCount; ++n) set[n] = levels[n].record;
  return set;
}

// Sends results to `out` and problems to `err`, and reports everything through the exit status.
// SourceError and RuntimeError from the commands end here as one line and ExitFailed, while wrong
// arguments give the usage text and ExitUsage.
int runLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, "no command");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << Usage;
    return ExitOk;
  }
  try {
    if (command == "build") {
      // An empty OUT is turned away as wrong usage here, before any source is read.
      if (args.size() != 3 || args[2].empty()) return usage(err, "build takes SOURCE and OUT");
      return build(args[1], args[2], out);
    }
    if (command == "show") {
      if (args.size() != 2 && args.size() != 3)
        return usage(err, "show takes FILE and maybe LEVEL");
      std::optional<int> only;
      if (args.size() == 3) {
        // Checked before the file is opened, so a bad LEVEL is wrong usage even when FILE cannot
        // be read.
        only = levelNumber(args[2]);
        if (!only) return usage(err, "LEVEL is a number 1..10, not '" + args[2] + "'");
      }
      return show(args[1], only, out);
    }
    if (command == "check") {
      if (args.size() != 2) return usage(err, "check takes FILE");
      return check(args[1], out);
    }
  } catch (const SourceError& e) {
    err << "nibblot-levels: " << e.what() << '\n';
    return ExitFailed;
  } catch (const RuntimeError& e) {
    err << "nibblot-levels: " << e.what() << '\n';
    return ExitFailed;
  }
  // Each known command returns inside the try block, so only an unknown one gets here.
  return usage(err, "unknown command '" + command + "'");
}

}  // namespace nib::levels
