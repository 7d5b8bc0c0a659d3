// SPDX-License-Identifier: GPL-2.0-or-later
// The host's available memory, from the kernel's own estimate; in a page, what its heap can still
// give.
#include "machine/system_memory.h"

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstring>

namespace nib {

std::size_t availableSystemMemory() {
#ifdef __EMSCRIPTEN__
  // A page has no host memory to ask about, only its own heap: what the allocator holds free,
  // and what the heap may still grow by up to its limit (which sysconf gives as its pages).
  const struct mallinfo heap = mallinfo();
  const long limitPages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const std::size_t limit =
      limitPages > 0 && pageSize > 0 ? static_cast<std::size_t>(limitPages) * pageSize : 0;
  const auto arena = static_cast<std::size_t>(heap.arena),
             unused = static_cast<std::size_t>(heap.fordblks);
  return (limit > arena ? limit - arena : 0) + unused;
#else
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
#endif
}

}  // namespace nib
