// SPDX-License-Identifier: GPL-2.0-or-later
// A headless player for play testing levels: it steers Nibblot along the shortest safe path to
// the nearest Food or Cracker, away from Mousnters when not powered, through the game's own
// GameLevel and Run on the headless backend.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "level/maze.h"

namespace nib {
class HeadlessBackend;
class Level;
}  // namespace nib

namespace nib::levels {

struct PilotResult {
  bool cleared = false;
  std::int32_t ticks = 0;  // run-loop ticks played, over all attempts
  int caught = 0;          // attempts that ended with Nibblot caught
  int foodLeft = 0;        // Food and Crackers left at the end
  MazeGrid maze;           // as the play left it
};

// Plays `level` as level number levelIndex (0..9; levels 1..4 are world 1) from a random seed
// until it is cleared or `tickLimit` ticks have passed, when it gives up with Esc. Runs on a
// headless machine of its own and puts back the program-wide state it used (the level set,
// keyboard, distance maps, random generator, world resources).
PilotResult playLevel(const LevelRecord& level, int levelIndex, std::uint32_t seed,
                      std::int32_t tickLimit);

// Steers the real game as it runs on `backend`: call onWait at each of the backend's waits, and
// it looks at the level in play, if any, and presses the key of the next step. An attempt that
// has run `tickLimit` ticks is given up with Esc, which ends the game.
class GamePilot {
 public:
  GamePilot(HeadlessBackend& backend, std::int32_t tickLimit);
  ~GamePilot();
  GamePilot(const GamePilot&) = delete;
  GamePilot& operator=(const GamePilot&) = delete;
  void onWait();

 private:
  struct Steering;
  std::unique_ptr<Steering> steering_;
};

// nibblot-autopilot, args without the program name: plays every level and prints a line for
// each to `out`; each level not cleared gets a line on `err` saying why, and fails the run.
int runAutopilot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nib::levels
