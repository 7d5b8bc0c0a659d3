// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program in the page: a machine on the browser backend, the end screens kept as in the
// window, then the page told how the program ended.
#pragma once

#include <functional>

#include "machine/runner.h"

namespace nib {

// Runs `program` in the data folder of the page's file system and returns its exit code.
int runInPage(const std::function<int()>& program, EndScreen endScreen);

}  // namespace nib
