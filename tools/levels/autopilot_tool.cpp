// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot-autopilot FILE [TICKS [SEED]], callable in-process so tests can run it.
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

#include "level/level_file.h"
#include "levels/autopilot.h"
#include "levels/level_tool.h"

namespace nib::levels {

namespace {

constexpr const char* Usage = "usage: nibblot-autopilot FILE [TICKS [SEED]]\n";

// The whole word as a number of T from 0 up, or nothing: a count typed wrong must not quietly
// become another count.
template <typename T>
std::optional<T> wholeNumber(const std::string& word) {
  T value{};
  const char* end = word.data() + word.size();
  const auto [at, ec] = std::from_chars(word.data(), end, value);
  if (ec != std::errc{} || at != end) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    if (value < 0) return std::nullopt;
  }
  return value;
}

}  // namespace

int runAutopilot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args.size() > 3) {
    err << Usage;
    return ExitUsage;
  }
  const auto ticks = args.size() > 1 ? wholeNumber<std::int32_t>(args[1]) : 600000;
  if (!ticks) {
    err << "nibblot-autopilot: TICKS is a whole number, not '" << args[1] << "'\n" << Usage;
    return ExitUsage;
  }
  const auto seed = args.size() > 2 ? wholeNumber<std::uint32_t>(args[2]) : 1u;
  if (!seed) {
    err << "nibblot-autopilot: SEED is a whole number, not '" << args[2] << "'\n" << Usage;
    return ExitUsage;
  }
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
    const PilotResult r = playLevel(set[n], n, *seed, *ticks);
    char line[64];
    std::snprintf(line, sizeof line, "%5d  %-7s  %7d  %6d  %4d\n", n + 1, r.cleared ? "yes" : "no",
                  r.ticks, r.caught, r.foodLeft);
    out << line;
    // Whoever runs this to try levels out needs the failure in the exit code, not only a "no"
    // in the table.
    if (!r.cleared) {
      notCleared.push_back("nibblot-autopilot: level " + std::to_string(n + 1) +
                           " not cleared in " + std::to_string(r.ticks) +
                           " ticks: " + std::to_string(r.foodLeft) + " Food left, caught " +
                           std::to_string(r.caught) + " times\n");
    }
  }
  for (const std::string& line : notCleared) err << line;
  return notCleared.empty() ? ExitOk : ExitFailed;
}

}  // namespace nib::levels
