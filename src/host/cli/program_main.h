// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' command line: play in the window, record the run into a file, or replay one in
// the window or without one.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/program_options.h"
#include "machine/runner.h"

namespace nib {

struct ProgramInfo {
  std::string name;   // as a recording names it: "nibblotgame", "leveledit"
  std::string title;  // of the window
  std::function<int()> program;
  EndScreen endScreen = EndScreen::KeepOnError;
  std::vector<std::string> dataFiles;  // what the program reads, as a recording checks it
};

// The program's main: runs it as the options say and gives its exit code. Messages about the
// options and recorded runs go to `err`, a headless replay's figures to `out`.
int programMain(const ProgramInfo& info, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);

}  // namespace nib
