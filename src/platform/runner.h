// Runs a program on a machine and turns the ways it can end into an exit code and the text the
// user is left with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend.h"
#include "platform/display.h"

namespace nib {

struct ProgramOutcome {
  int exitCode = 0;
  std::string error;  // the run-time error line; empty when the program ended normally
  bool endedInText = false;
  std::array<std::uint8_t, TextBytes> text{};  // the text screen left at the end
};

// Runs `program` on the calling thread, on a new machine over `backend`.
ProgramOutcome runProgram(Backend& backend, const std::function<int()>& program);

// After the window is gone: the text screen that was left goes to standard output (coloured on a
// terminal), a run-time error to standard error.
void reportOutcome(const ProgramOutcome& outcome);

}  // namespace nib
