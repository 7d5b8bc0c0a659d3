// SPDX-License-Identifier: GPL-2.0-or-later
// The host's available memory on Windows: the physical memory the system can give at once.
#include "machine/system_memory.h"

#include <windows.h>

namespace nib {

std::size_t availableSystemMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return static_cast<std::size_t>(status.ullAvailPhys);
}

}  // namespace nib
