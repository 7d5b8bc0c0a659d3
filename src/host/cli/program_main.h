// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' command line: play in the window, record the run into a file, or replay one in
// the window or without one.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/runner.h"

namespace nib {

struct ProgramInfo {
  std::string name;   // as a recording names it: "nibblotgame", "leveledit"
  std::string title;  // of the window
  std::function<int()> program;
  EndScreen endScreen = EndScreen::KeepOnError;
  std::vector<std::string> dataFiles;  // what the program reads, as a recording checks it
};

// What the options ask for.
struct ProgramOptions {
  std::string record;     // a file to record the run into
  std::string replay;     // a recorded run to replay
  bool fast = false;      // replay as fast as the machine can
  bool headless = false;  // replay without a window
  bool help = false;
};

// Reads the options (without the program's name); a message for the user when they make no sense.
ProgramOptions parseProgramOptions(const std::vector<std::string>& args, std::string& error);

// The program's main: runs it as the options say and gives its exit code. Messages about the
// options and recorded runs go to `err`, a headless replay's figures to `out`.
int programMain(const ProgramInfo& info, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);

}  // namespace nib
