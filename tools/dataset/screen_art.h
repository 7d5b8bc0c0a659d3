// SPDX-License-Identifier: GPL-2.0-or-later
// The start picture drawn from data/screen/: a maze, the title, the plate the level number is
// written on, Nibblot and the Mousnters.
#pragma once

#include <array>
#include <cstdint>

#include "dataset.h"
#include "screen/palette.h"

namespace nib::dataset {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;

struct StartPicture {
  std::array<std::uint8_t, ScreenWidth * ScreenHeight> pixels{};  // row by row, top row first
  Palette palette{};                                              // 0..63 per component
};

// Throws std::runtime_error naming the source file and line of a wrong entry.
StartPicture drawStartPicture(const Context& ctx);

}  // namespace nib::dataset
