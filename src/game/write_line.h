// SPDX-License-Identifier: GPL-2.0-or-later
// Lines of text on the 80 x 25 text screen, as the game's start-up and closing screens write them.
#pragma once

#include <cstdint>
#include <string_view>

namespace nib {

// Writes text from `column` on `row` in `attribute`, then blanks in the same attribute up to
// column 79. The cursor does not move.
void WriteLine(int column, int row, std::string_view text, std::uint8_t attribute);

}  // namespace nib
