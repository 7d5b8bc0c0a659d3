// SPDX-License-Identifier: GPL-2.0-or-later
// The 8 x 8 game font: the Debian console font's glyphs in PC character order, completed from
// the text art in data/fonts/.
#pragma once

#include <array>
#include <cstdint>

#include "dataset.h"

namespace nib::dataset {

using GameFont = std::array<std::uint8_t, 2048>;

// Glyph c is bytes 8c..8c+7, a row byte per pixel row from the top, bit 7 the leftmost pixel.
GameFont makeGameFont(const Context& ctx);

}  // namespace nib::dataset
