// SPDX-License-Identifier: GPL-2.0-or-later
// On POSIX a terminal takes UTF-8 and ANSI colours; a file or a pipe gets plain text.
#include "host/terminal.h"

#include <unistd.h>

namespace nib {

bool prepareTerminalOutput() {
  return isatty(STDOUT_FILENO) == 1;
}

}  // namespace nib
