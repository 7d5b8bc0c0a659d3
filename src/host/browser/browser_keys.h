// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's names of key positions (KeyboardEvent.code) as USB HID usages, the keys' common
// language with the host's key table.
#pragma once

#include <cstdint>
#include <string_view>

namespace nib {

// The usage of the key named `code`, or 0 for a key the PC keyboard has not.
std::uint16_t hidUsageOfCode(std::string_view code);
// The code of the key at `usage`, its current name; empty for a usage the table has not.
std::string_view codeOfHidUsage(std::uint16_t usage);

}  // namespace nib
