// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and writing the text form of levels.
#include "levels/level_text.h"

#include <array>
#include <optional>

namespace nib::levels {

namespace {

// Indexed by tile code; codes 11..255 have no character.
constexpr std::string_view CodeChars = " #.o=+%XNM$";

// The words are views into `text`, so the caller's buffer has to outlive them. Runs of blanks and
// tabs count as one separator, and blanks at either end give no empty words.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// A decimal number 0..max, or nothing.
std::optional<int> smallNumber(std::string_view word, int max) {
  // The limit of three digits also keeps the sum below 1000, so it cannot overflow. "007" is read
  // as 7, while "0255" is refused for its length although its value would fit.
  if (word.empty() || word.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

struct Line {
  int number;
  std::string_view text;
};

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  int number = 1;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Removes the carriage return of a CRLF line end; otherwise each maze row would be one
    // character too long.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({number++, line});
    at = end + 1;
  }
  return lines;
}

// Only for lines between mazes. parseLevels reads maze rows without asking this, since a row of 32
// blanks is a valid row.
bool isBlankOrComment(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos || text[first] == ';';
}

// A level being read: its rows' lines and the escapes it still waits for.
struct Pending {
  // The rows set hasMark for each '?', and 'code' lines fill escapeLines. finish compares the two,
  // so a cell is complete only when a marked one also has a line number.
  SourceLevel level;
  std::array<int, MazeRows> rowLines{};
  std::array<int, MazeCells> escapeLines{};  // 0: no escape line for the cell yet
  bool hasMark[MazeCells] = {};
};

// Closes a level once no more 'code' lines can follow it. A '?' still without its code throws,
// naming the line of the row that holds it, and the level is appended only after every cell has
// passed.
void finish(Pending& p, const std::string& file, std::vector<SourceLevel>& out) {
  for (int y = 0; y < MazeRows; ++y) {
    for (int x = 0; x < MazeColumns; ++x) {
      if (p.hasMark[cellIndex(x, y)] && p.escapeLines[cellIndex(x, y)] == 0) {
        throw SourceError(file, p.rowLines[y],
                          "the '?' at (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") has no line 'code " + std::to_string(x) + " " + std::to_string(y) +
                              " N' below the maze");
      }
    }
  }
  out.push_back(p.level);
}

constexpr const char* CountsForm = "'normal N chase N hunt N bonus N' (each 0..255)";

}  // namespace

char charForCode(TileCode code) {
  // The position in CodeChars is the code: 2 gives '.', 10 gives '$', and 11 is past the end and
  // gives 0. A new character therefore has to be added at the place of its code.
  return code < CodeChars.size() ? CodeChars[code] : 0;
}

// The reverse lookup over the same string, so both directions stay in step. `code` is left
// untouched when the character is not found.
bool codeForChar(char c, TileCode& code) {
  const std::size_t at = CodeChars.find(c);
  if (at == std::string_view::npos) return false;
  code = static_cast<TileCode>(at);
  return true;
}

// Walks the lines with at most one level open in `current`. A counts or 'maze' line opens a level
// and takes the 20 rows right below it; 'code' lines then fill in its marked cells. Text without
// any level gives an empty list, not an error, so callers check the number themselves.
std::vector<SourceLevel> parseLevels(std::string_view text, const std::string& file) {
  const std::vector<Line> lines = splitLines(text);
  std::vector<SourceLevel> levels;
  std::optional<Pending> current;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (isBlankOrComment(line.text)) continue;
    const std::vector<std::string_view> words = splitWords(line.text);
    // Reading words[0] is fine here: a line that is not blank has at least one word.
    const bool counts = words[0] == "normal";
    const bool bare = words.size() == 1 && words[0] == "maze";
    if (words[0] == "code") {
      if (!current) throw SourceError(file, line.number, "a 'code' line before any level");
      // The word count is tested before each access, so a short line ends up in the same error as
      // a bad number instead of reading past the vector.
      const auto x = words.size() == 4 ? smallNumber(words[1], MazeColumns - 1) : std::nullopt;
      const auto y = words.size() == 4 ? smallNumber(words[2], MazeRows - 1) : std::nullopt;
      const auto code = words.size() == 4 ? smallNumber(words[3], 255) : std::nullopt;
      if (!x || !y || !code) {
        throw SourceError(file, line.number,
                          "expected 'code X Y N' (X 0..31, Y 0..19, N the tile code 0..255)");
      }
      const int cell = cellIndex(*x, *y);
      // Only a '?' may be given a code, so an escape line cannot silently replace a tile drawn in
      // the rows.
      if (!current->hasMark[cell]) {
        throw SourceError(file, line.number,
                          "cell (" + std::to_string(*x) + ", " + std::to_string(*y) +
                              ") of the maze is not a '?'");
      }
      // Line numbers start at 1, which is why 0 can stand for "none yet".
      if (current->escapeLines[cell] != 0) {
        throw SourceError(file, line.number,
                          "a second code for this cell (the first is on line " +
                              std::to_string(current->escapeLines[cell]) + ")");
      }
      current->escapeLines[cell] = line.number;
      current->level.record.maze.cells[cell] = static_cast<TileCode>(*code);
      continue;
    }
    if (!counts && !bare) {
      throw SourceError(file, line.number,
                        std::string("unexpected line: expected a counts line ") + CountsForm +
                            ", 'maze', a 'code X Y N' line or a ';' comment");
    }
    // The previous level stays open until here because its 'code' lines may come any time before
    // the next level begins.
    if (current) finish(*current, file, levels);
    // Builds a fresh Pending, so no marks or line numbers carry over from the level before.
    current.emplace();
    SourceLevel& level = current->level;
    level.line = line.number;
    level.bareMaze = bare;
    if (counts) {
      static constexpr std::string_view Names[4] = {"normal", "chase", "hunt", "bonus"};
      if (words.size() != 8)
        throw SourceError(file, line.number, std::string("expected ") + CountsForm);
      // Words come in pairs of name and number: "normal 3 chase 2 hunt 1 bonus 0" stores 3, 2, 1,
      // 0 in counts[0] to counts[3]. The order of Names must agree with the Count indices that
      // formatLevel writes from.
      for (int k = 0; k < 4; ++k) {
        const auto n = smallNumber(words[2 * k + 1], 255);
        if (words[2 * k] != Names[k] || !n) {
          throw SourceError(file, line.number, std::string("expected ") + CountsForm);
        }
        level.record.counts[k] = static_cast<std::uint8_t>(*n);
      }
    }
    for (int y = 0; y < MazeRows; ++y) {
      // Moves the outer loop's own index, so rows are taken as they stand: no blank or comment
      // line may come between them, and a row starting with ';' is not skipped.
      ++i;
      if (i >= lines.size()) {
        throw SourceError(file, line.number,
                          "the maze below this line ends after " + std::to_string(y) +
                              " rows; a maze has 20 rows of 32 characters");
      }
      const Line& row = lines[i];
      current->rowLines[y] = row.number;
      if (row.text.size() != MazeColumns) {
        throw SourceError(file, row.number,
                          "a maze row has 32 characters, this one " +
                              std::to_string(row.text.size()) +
                              (row.text.size() < MazeColumns ? " (blanks at the end lost?)" : ""));
      }
      for (int x = 0; x < MazeColumns; ++x) {
        const char c = row.text[x];
        if (c == EscapeMark) {
          // The cell gets its code later from an escape line; finish makes sure that one came.
          current->hasMark[cellIndex(x, y)] = true;
          continue;
        }
        TileCode code;
        if (!codeForChar(c, code)) {
          // Going through unsigned char keeps bytes from 128 up positive, so the message says
          // "byte 200" and not a negative number.
          const unsigned byte = static_cast<unsigned char>(c);
          const std::string shown = byte >= 0x20 && byte < 0x7F ? std::string("'") + c + "'"
                                                                : "byte " + std::to_string(byte);
          throw SourceError(file, row.number,
                            "unknown character " + shown + " in column " + std::to_string(x));
        }
        level.record.maze.at(x, y) = code;
      }
    }
  }
  // No further header follows the last level, so it is closed here.
  if (current) finish(*current, file, levels);
  return levels;
}

namespace {

// Escape lines are collected apart from the rows because parseLevels wants the 20 rows unbroken.
// Code 200 at (3, 4) becomes a '?' in the row and "code 3 4 200" below the maze.
std::string formatRows(const MazeGrid& maze) {
  std::string rows, escapes;
  for (int y = 0; y < MazeRows; ++y) {
    for (int x = 0; x < MazeColumns; ++x) {
      const TileCode code = maze.at(x, y);
      const char c = charForCode(code);
      rows += c != 0 ? c : EscapeMark;
      if (c == 0) {
        escapes += "code " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(code) + "\n";
      }
    }
    rows += '\n';
  }
  return rows + escapes;
}

// Only the start of the title gets the ';', so a title must not contain a line end, or the rest
// would be read as level text.
std::string titleLine(const std::string& title) {
  return title.empty() ? std::string() : "; " + title + "\n";
}

}  // namespace

// The words and their order are exactly those parseLevels expects on a counts line, so what is
// printed here can be read back.
std::string formatLevel(const LevelRecord& level, const std::string& title) {
  const auto& n = level.counts;
  return titleLine(title) + "normal " + std::to_string(n[CountNormal]) + " chase " +
         std::to_string(n[CountChase]) + " hunt " + std::to_string(n[CountHunt]) + " bonus " +
         std::to_string(n[CountBonus]) + "\n" + formatRows(level.maze);
}

std::string formatMaze(const MazeGrid& maze, const std::string& title) {
  return titleLine(title) + "maze\n" + formatRows(maze);
}

}  // namespace nib::levels
