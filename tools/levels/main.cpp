// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot-levels: build, show and check level files (see --help).
#include <iostream>

#include "levels/level_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return nib::levels::runLevelTool(args, std::cout, std::cerr);
}
