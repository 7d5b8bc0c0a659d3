// SPDX-License-Identifier: GPL-2.0-or-later
// What would make a level unplayable (errors) or odd (warnings), found before anyone plays it.
#pragma once

#include <string>
#include <vector>

#include "level/maze.h"

namespace nib::levels {

// The list of actors holds this many Mousnters beside Nibblot.
constexpr int MaxMousnters = 8;
// A one-byte distance map holds paths up to this many steps before running into its marks.
constexpr int MaxMapSteps = 253;

struct Finding {
  bool error;        // false: a warning
  std::string text;  // one line, no line end
};

// The findings for a level, errors first. A bare maze (a maze file) has no counts to check.
std::vector<Finding> checkLevel(const LevelRecord& level, bool bareMaze = false);

bool hasError(const std::vector<Finding>& findings);

}  // namespace nib::levels
