// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program on a machine and turns the ways it can end into an exit code and the text the
// user is left with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "machine/backend.h"
#include "machine/display.h"
#include "machine/session_file.h"

namespace nib {

struct ProgramOutcome {
  int exitCode = 0;
  // Why a replay or a recording did not hold to the end (empty when it did, or there was none).
  std::string replayDifference;
  std::string recordError;
  // What the run did: the machine's clock at the end, its timed waits, the displays published
  // and the hash of the last one.
  std::uint64_t clock = 0, ticks = 0, published = 0, finalHash = 0;
  std::uint64_t hostTime = 0;  // the host's time the machine's clock stood for at the end
  std::string error;           // the run-time error line; empty when the program ended normally
  std::string hint;            // the error's advice to the user, if it has any
  bool endedInText = false;
  std::array<std::uint8_t, TextBytes> text{};  // the text screen left at the end
};

// What the screen does once the program has ended. A window vanishing at the end would take the
// last text with it, so what the program left is kept until a key is pressed or the window is
// closed: always, or only when a run-time error stopped the program.
enum class EndScreen { KeepOnError, Keep };

// A run to record or to replay.
struct RunSession {
  // Record into this file (empty: no recording), with this header; the lock keys and the audio
  // output are filled in from the machine.
  std::string recordPath;
  SessionHeader recordHeader;
  // Replay this run instead of taking the backend's input; `fast`: without waiting on the clock.
  const Session* replay = nullptr;
  bool fast = false;
};

// Runs `program` on the calling thread, on a new machine over `backend`, then keeps its last
// screen as `endScreen` says. A headless backend with no key scripted ends the wait at once.
// A recording that cannot be created stops before the program starts, with the reason in
// `recordError`.
ProgramOutcome runProgram(Backend& backend, const std::function<int()>& program,
                          EndScreen endScreen = EndScreen::KeepOnError,
                          const RunSession& session = {});

// The text screen shown after a run-time error: what the program left on its text screen (a
// blank one when it stopped in a graphics mode) with the error below the rows already written,
// in light grey, wrapped at 80 columns and scrolled up at the bottom as the BIOS would.
struct ErrorScreen {
  std::array<std::uint8_t, TextBytes> text;
  int nextRow;  // the row after the message, where the cursor waits as DOS left it
};
ErrorScreen errorScreen(const Display& left, const std::string& error);

}  // namespace nib
