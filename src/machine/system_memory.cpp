// SPDX-License-Identifier: GPL-2.0-or-later
// The host's available memory, from the kernel's own estimate.
#include "machine/system_memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace nib {

std::size_t availableSystemMemory() {
  // MemAvailable counts reclaimable caches too, which free pages alone would miss.
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    }
    std::fclose(f);
    if (found) return static_cast<std::size_t>(kib) * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * pageSize : 0;
}

}  // namespace nib
