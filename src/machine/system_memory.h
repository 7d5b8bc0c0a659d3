// SPDX-License-Identifier: GPL-2.0-or-later
// How much memory the host has free for this program right now.
#pragma once

#include <cstddef>

namespace nib {

// The host's available memory in bytes (what it could hand out without swapping).
std::size_t availableSystemMemory();

}  // namespace nib
