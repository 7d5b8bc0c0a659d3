// SPDX-License-Identifier: GPL-2.0-or-later
// The golden runs: a whole game played by the autopilot and an editor session, kept as recorded
// runs, and what replaying each gives, row by row, for the tests to compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/session_file.h"

namespace nib::golden {

// Records the game from level `level` (0..9) on, played by the autopilot for at most `ticks`
// ticks of that level and given up with Esc when the next level starts, into `path`; run in a
// folder that holds the data set. Level 0's run is the game as a player starts it.
void recordLevel(const std::string& path, int level, std::int32_t ticks);
// The game played through all ten levels, each for at most `ticks`: how large a whole game's
// recording is.
void recordWholeGame(const std::string& path, std::int32_t ticks);
// Records an editor session into `path`: a maze drawn, named, saved, changed, loaded back and
// test-played, then Alt-X. Saves GOLDEN.VEL in the current folder.
void recordEditor(const std::string& path);

// The level a golden run's file name says it starts at ("level03.nibrun": 2), or -1.
int levelOfRun(const std::string& runName);

// What replaying `session` gives, as text rows: one for the end of the run, then one for each
// file named in `files` as the run left it. `batchMicros` as for replayHeadless. `difference`
// gets the replay's own complaint, if any.
std::vector<std::string> replayRows(const std::string& runName, const Session& session,
                                    std::uint64_t batchMicros,
                                    const std::vector<std::string>& files, std::string& difference);

// The name of the file the editor session saves.
inline constexpr const char* GoldenLevelFile = "GOLDEN.VEL";

}  // namespace nib::golden
