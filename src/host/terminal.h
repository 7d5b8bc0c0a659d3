// SPDX-License-Identifier: GPL-2.0-or-later
// Standard output made ready for the UTF-8 text of a last screen, each system's own
// (terminal_posix.cpp, terminal_windows.cpp).
#pragma once

namespace nib {

// True when standard output is a terminal that shows ANSI colour sequences. A Windows console
// is first asked to take them, and UTF-8.
bool prepareTerminalOutput();

}  // namespace nib
