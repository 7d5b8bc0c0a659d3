// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot-autopilot FILE [TICKS [SEED]], callable in-process so tests can run it.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "level/level_file.h"
#include "levels/autopilot.h"
#include "levels/level_tool.h"

namespace nib::levels {

int runAutopilot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args.size() > 3) {
    err << "usage: nibblot-autopilot FILE [TICKS [SEED]]\n";
    return ExitUsage;
  }
  const std::int32_t ticks = args.size() > 1 ? std::atoi(args[1].c_str()) : 600000;
  const auto seed = args.size() > 2 ? static_cast<std::uint32_t>(std::atoll(args[2].c_str())) : 1u;
  // All zeros is no level file: a missing file or a wrong header leaves the set so.
  LevelSet set{};
  try {
    readLevelSet(args[0], set);
  } catch (const std::exception& e) {
    err << "nibblot-autopilot: " << e.what() << "\n";
    return ExitFailed;
  }
  if (set == LevelSet{}) {
    err << "nibblot-autopilot: " << args[0] << ": no level file read\n";
    return ExitFailed;
  }
  out << "level  cleared  ticks    caught  left\n";
  std::vector<std::string> notCleared;
  for (int n = 0; n < LevelCount; ++n) {
    const PilotResult r = playLevel(set[n], n, seed, ticks);
    char line[64];
    std::snprintf(line, sizeof line, "%5d  %-7s  %7d  %6d  %4d\n", n + 1, r.cleared ? "yes" : "no",
                  r.ticks, r.caught, r.foodLeft);
    out << line;
    // Whoever runs this to try levels out needs the failure in the exit code, not only a "no"
    // in the table.
    if (!r.cleared) {
      notCleared.push_back("nibblot-autopilot: level " + std::to_string(n + 1) +
                           " not cleared in " + std::to_string(ticks) +
                           " ticks: " + std::to_string(r.foodLeft) + " Food left, caught " +
                           std::to_string(r.caught) + " times\n");
    }
  }
  for (const std::string& line : notCleared) err << line;
  return notCleared.empty() ? ExitOk : ExitFailed;
}

}  // namespace nib::levels
