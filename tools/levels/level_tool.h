// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of nibblot-levels (build, show, check), callable in-process so tests can run them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "level/maze.h"
#include "levels/level_text.h"

namespace nib::levels {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // bad input, a failed write, or a level with an error
constexpr int ExitUsage = 2;

// args without the program name. Results go to `out`, problems to `err` as one line each.
int runLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The levels of a source: a directory holding level01.txt .. level10.txt, or one text file with
// ten levels or a single bare maze. Throws SourceError.
std::vector<SourceLevel> readSources(const std::string& path);

// The ten levels of a directory of sources, as the data set build and `build` compile them.
LevelSet compileDirectory(const std::string& dir);

// The name of level n's source (0-based): "level01.txt" .. "level10.txt".
std::string sourceName(int n);

}  // namespace nib::levels
