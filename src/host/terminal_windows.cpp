// SPDX-License-Identifier: GPL-2.0-or-later
// A Windows console shows UTF-8 and ANSI colours only once asked to (colours from Windows 10
// on); an older one, a file or a pipe gets plain text.
#include "host/terminal.h"

#include <windows.h>

namespace nib {

bool prepareTerminalOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || out == nullptr || !GetConsoleMode(out, &mode)) return false;
  SetConsoleOutputCP(CP_UTF8);
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace nib
