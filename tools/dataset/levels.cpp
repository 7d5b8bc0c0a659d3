// NIBBLOT.VEL, the placeholder level file: ten mazes from the text in data/levels/, one
// character per cell, with the Mousnter counts above each maze.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dataset.h"
#include "level/level_file.h"
#include "level/maze.h"
#include "screen_util.h"

namespace nib::dataset {

namespace {

const std::map<char, TileCode> CellCodes = {
    {' ', TileNothing},      {'#', TileWall},         {'.', TileFood},     {'o', TileCracker},
    {'=', TileMousnterWall}, {'+', TileNibblotWall},  {'%', TileBothWall}, {'X', TileBlackHole},
    {'N', TileNibblotHome},  {'M', TileMousntersHome}};

// The cells reachable from (x, y) through `passable`; moves wrap at the edges.
std::vector<bool> reachable(const MazeGrid& maze, int x, int y, const PassableSet& passable) {
  std::vector<bool> seen(MazeCells, false);
  std::vector<std::pair<int, int>> todo = {{x, y}};
  seen[cellIndex(x, y)] = true;
  while (!todo.empty()) {
    const auto [cx, cy] = todo.back();
    todo.pop_back();
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = (cx + dx + MazeColumns) % MazeColumns, ny = (cy + dy + MazeRows) % MazeRows;
      if (seen[cellIndex(nx, ny)] || !passable.contains(maze.at(nx, ny))) continue;
      seen[cellIndex(nx, ny)] = true;
      todo.push_back({nx, ny});
    }
  }
  return seen;
}

LevelRecord readLevel(const std::filesystem::path& path) {
  LevelRecord level;
  const std::map<std::string, int> countNames = {
      {"normal", CountNormal}, {"chase", CountChase}, {"hunt", CountHunt}, {"bonus", CountBonus}};
  const std::vector<SourceLine> lines = sourceLines(path);
  std::size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::vector<std::string> words = splitWords(stripComment(lines[i].text));
    if (words.empty()) continue;
    if (words[0] == "maze" && words.size() == 1) break;
    const auto it = countNames.find(words[0]);
    if (it == countNames.end() || words.size() != 2) {
      sourceError(path, lines[i].number,
                  "expected 'normal N', 'chase N', 'hunt N', 'bonus N' or 'maze'");
    }
    const double n = parseNumber(path, lines[i].number, words[1]);
    if (n < 0 || n > 255 || n != static_cast<int>(n)) {
      sourceError(path, lines[i].number, "a count is a whole number 0..255");
    }
    level.counts[it->second] = static_cast<std::uint8_t>(n);
  }
  if (i == lines.size()) sourceError(path, static_cast<int>(lines.size()), "no 'maze' line");
  const int mazeLine = lines[i].number;
  int homes[2][3] = {};  // Nibblot, Mousnters: count, x, y
  for (int y = 0; y < MazeRows; ++y) {
    const std::size_t at = i + 1 + static_cast<std::size_t>(y);
    if (at >= lines.size()) sourceError(path, mazeLine + y + 1, "the maze has fewer than 20 rows");
    const std::string& row = lines[at].text;
    if (row.size() != MazeColumns) {
      sourceError(path, lines[at].number,
                  "a maze row is 32 cells, this one " + std::to_string(row.size()));
    }
    for (int x = 0; x < MazeColumns; ++x) {
      const auto code = CellCodes.find(row[x]);
      if (code == CellCodes.end()) {
        sourceError(path, lines[at].number, std::string("unknown cell '") + row[x] + "'");
      }
      level.maze.at(x, y) = code->second;
      if (code->second == TileNibblotHome || code->second == TileMousntersHome) {
        int* home = homes[code->second == TileNibblotHome ? 0 : 1];
        home[0]++, home[1] = x, home[2] = y;
      }
    }
  }
  for (std::size_t after = i + 1 + MazeRows; after < lines.size(); ++after) {
    if (!stripComment(lines[after].text).empty()) {
      sourceError(path, lines[after].number, "text after the 20 maze rows");
    }
  }
  if (homes[0][0] != 1 || homes[1][0] != 1) {
    sourceError(path, mazeLine,
                "a maze has exactly one 'N' (Nibblot Home) and one 'M' (Mousnters Home)");
  }
  const std::vector<bool> nibblot =
      reachable(level.maze, homes[0][1], homes[0][2], NibblotPassable);
  const std::vector<bool> mousnters =
      reachable(level.maze, homes[1][1], homes[1][2], MousnterPassable);
  if (!mousnters[cellIndex(homes[0][1], homes[0][2])]) {
    sourceError(path, mazeLine, "the Mousnters cannot get from their home to Nibblot's");
  }
  for (int x = 0; x < MazeColumns; ++x) {
    for (int y = 0; y < MazeRows; ++y) {
      const TileCode c = level.maze.at(x, y);
      if ((c == TileFood || c == TileCracker) && !nibblot[cellIndex(x, y)]) {
        sourceError(path, mazeLine + y + 1,
                    "Nibblot cannot reach the food in column " + std::to_string(x + 1));
      }
    }
  }
  return level;
}

}  // namespace

void makeLevels(const Context& ctx) {
  LevelSet set{};
  for (int n = 0; n < LevelCount; ++n) {
    const std::string name =
        std::string("level") + (n < 9 ? "0" : "") + std::to_string(n + 1) + ".txt";
    set[n] = readLevel(ctx.sources / "levels" / name);
  }
  std::vector<std::uint8_t> file(LevelFileSize);
  std::memcpy(file.data(), LevelFileHeader.data(), LevelFileHeaderSize);
  std::memcpy(file.data() + LevelFileHeaderSize, set.data(), sizeof set);
  writeFileIfChanged(ctx.out / "NIBBLOT.VEL", file);
}

}  // namespace nib::dataset
