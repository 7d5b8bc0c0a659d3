// SPDX-License-Identifier: GPL-2.0-or-later
// What the programs tell a user who started them away from their data set.
#pragma once

#include <string>
#include <string_view>

#include "machine/runtime_error.h"

namespace nib {

// When `e` is the failed open of `firstFile`, the first data file a program reads, and the
// current folder holds no file of the data set at all, the program was started in the wrong
// folder: `e` gets a hint naming the folder looked in and `howToStart`, the way to start it.
void hintAtDataFolder(RuntimeError& e, std::string_view firstFile, std::string_view howToStart);

}  // namespace nib
