// SPDX-License-Identifier: GPL-2.0-or-later
// The options both programs take, in a terminal and in the web page: record the run, or replay
// a recorded one.
#pragma once

#include <string>
#include <vector>

namespace nib {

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

}  // namespace nib
