// Runs a program on a machine and turns the ways it can end into an exit code and the text the
// user is left with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "machine/backend.h"
#include "machine/display.h"

namespace nib {

struct ProgramOutcome {
  int exitCode = 0;
  std::string error;  // the run-time error line; empty when the program ended normally
  bool endedInText = false;
  std::array<std::uint8_t, TextBytes> text{};  // the text screen left at the end
};

// What the screen does once the program has ended. A window vanishing at the end would take the
// last text with it, so what the program left is kept until a key is pressed or the window is
// closed: always, or only when a run-time error stopped the program.
enum class EndScreen { KeepOnError, Keep };

// Runs `program` on the calling thread, on a new machine over `backend`, then keeps its last
// screen as `endScreen` says. A headless backend with no key scripted ends the wait at once.
ProgramOutcome runProgram(Backend& backend, const std::function<int()>& program,
                          EndScreen endScreen = EndScreen::KeepOnError);

// The text screen shown after a run-time error: what the program left on its text screen (a
// blank one when it stopped in a graphics mode) with the error below the rows already written,
// in light grey, wrapped at 80 columns and scrolled up at the bottom as the BIOS would.
struct ErrorScreen {
  std::array<std::uint8_t, TextBytes> text;
  int nextRow;  // the row after the message, where the cursor waits as DOS left it
};
ErrorScreen errorScreen(const Display& left, const std::string& error);

}  // namespace nib
