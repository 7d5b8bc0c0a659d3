// SPDX-License-Identifier: GPL-2.0-or-later
// The data set's names, and what the programs tell a user who started them away from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/runtime_error.h"

namespace nib {

// Every file of the data set that the programs read, the level file first.
std::vector<std::string> dataSetFiles();

// When `e` is the failed open of `firstFile`, the first data file a program reads, and the
// current folder holds no file of the data set at all, the program was started in the wrong
// folder: `e` gets a hint naming the folder looked in and `howToStart`, the way to start it.
void hintAtDataFolder(RuntimeError& e, std::string_view firstFile, std::string_view howToStart);

}  // namespace nib
