// SPDX-License-Identifier: GPL-2.0-or-later
// Text scores for the FM tunes: instruments by register fields, patterns as note names per voice
// and row, an order list; compiled into HSC modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nib::dataset {

// The module's bytes for a score; throws std::runtime_error naming `fileName` and the line when
// the score is wrong.
std::vector<std::uint8_t> compileScore(const std::string& text, const std::string& fileName);

}  // namespace nib::dataset
