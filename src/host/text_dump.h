// The text screen a program leaves behind, as UTF-8 lines for standard output.
#pragma once

#include <cstdint>
#include <string>

#include "machine/runner.h"

namespace nib {

// cells: the 80x25 screen as 4000 bytes of (character, attribute) pairs. Gives rows 0 up to the
// last row holding a visible character or a non-default attribute, each ending in a newline.
// Plain text drops trailing blanks; with ansiColours every row keeps all 80 columns, coloured
// with SGR sequences (attribute bit 7 is blink, as the BIOS sets it) and reset at its end.
std::string textScreenToUtf8(const std::uint8_t* cells, bool ansiColours);

// After the window is gone: the text screen that was left goes to standard output (coloured on a
// terminal), a run-time error to standard error.
void reportOutcome(const ProgramOutcome& outcome);

}  // namespace nib
