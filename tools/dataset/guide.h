// SPDX-License-Identifier: GPL-2.0-or-later
// NIBBLOT.DOC, the player's guide, from its UTF-8 source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nib::dataset {

// The guide as a DOS text file: the PC character set, CR LF line ends, at most 80 columns, no
// blanks at line ends. Throws std::runtime_error naming `sourceName` and the line for a line
// that is too long, a character the PC cannot show, a tab or a control character, or bytes
// that are not UTF-8.
std::vector<std::uint8_t> dosText(std::string_view utf8, const std::string& sourceName);

}  // namespace nib::dataset
