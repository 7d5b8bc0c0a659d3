// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program in the page: a machine on the browser backend, the end screens kept as in the
// window, then the page told how the program ended. The page's script may hand it a recorded
// run to replay or a file to record into, as the window's options do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine/runner.h"

namespace nib {

struct PageProgram {
  std::string name;  // as a recording names it: "nibblotgame", "leveledit"
  std::function<int()> program;
  EndScreen endScreen = EndScreen::KeepOnError;
  std::vector<std::string> dataFiles;  // what the program reads, as a recording checks it
};

// Runs the program in the data folder of the page's file system with the options `args` (see
// program_options.h) and returns its exit code.
int runInPage(const PageProgram& page, const std::vector<std::string>& args);

}  // namespace nib
