// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/program_options.h"

namespace nib {

// Walks the arguments once, left to right, letting an option that takes a file consume the
// argument after it, then checks that the combination makes sense. An unknown option or a missing
// file name ends the walk at once with the options read so far. `error` is written only on
// failure, so it must come in empty for the caller to tell.
ProgramOptions parseProgramOptions(const std::vector<std::string>& args, std::string& error) {
  ProgramOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesFile = a == "--record" || a == "--replay";
    if (takesFile && (i + 1 == args.size() || args[i + 1].empty())) {
      error = a + " needs a file name";
      return o;
    }
    if (a == "--record") {
      o.record = args[++i];
    } else if (a == "--replay") {
      o.replay = args[++i];
    } else if (a == "--replay-fast") {
      o.fast = true;
      // The file may follow, as a shorthand for --replay FILE --replay-fast.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 && o.replay.empty()) {
        // Taken only while no replay file is set: in `--replay a --replay-fast b`, b is left for
        // the next pass, which rejects it as an unknown option.
        o.replay = args[++i];
      }
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      error = "unknown option " + a;
      return o;
    }
  }
  if (!o.record.empty() && !o.replay.empty()) {
    error = "--record and --replay cannot be used together";
  } else if ((o.fast || o.headless) && o.replay.empty()) {
    error = std::string(o.fast ? "--replay-fast" : "--headless") + " needs --replay FILE";
  }
  return o;
}

}  // namespace nib
