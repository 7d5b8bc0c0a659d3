// SPDX-License-Identifier: GPL-2.0-or-later
// What the file services of each system (dos_file_posix.cpp, dos_file_windows.cpp) share: the
// error kept for the next checked operation and the tests' faults, kept in dos_file_shared.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "machine/dos_file.h"

namespace nib::file_system {

// Throws the error keepErrorPending kept, once.
void raisePendingError();

// Every call that changes a file goes through this first, so that a test can fail or stop at
// any one of them: true (with errno set) when the armed fault makes this call fail; the process
// stops here when the fault says so.
bool faultHere(FileCall call);

// The most bytes one write may take under the armed fault; 0 for no limit.
std::size_t faultWriteLimit();

// Ends the process at once, as a kill would: nothing is flushed or unwound. Each system's own.
[[noreturn]] void stopProcessNow();

// Where a file that a read finds missing here is read from instead: the installed data folder
// (NIBBLOT2_DATA, read by each system as its own) joined with `name`, when the folder is given
// and `name` is bare (no folder in it); "" otherwise.
constexpr const char* DataFolderVariable = "NIBBLOT2_DATA";
std::string installedDataPath(const std::string& folder, const std::string& name);

// Throws the system's error `code` for `operation` on `file`.
[[noreturn]] void fail(int code, const char* operation, const std::string& file);

// A save in place first keeps a synced copy of the old bytes beside the file, so that a save cut
// off at any moment (a kill, a crash) is put back by the next save of the name or the next read
// of it. The copy names the file it belongs to (device and inode, or on Windows the volume and
// the file's index) and the save's new bytes, and carries a checksum, so that a damaged copy or
// another file's is never applied.
struct KeptHeader {
  char magic[8];
  std::uint64_t device, inode, oldSize, newSize, newSum, sum;
};
constexpr char KeptMagic[8] = {'N', 'I', 'B', 'K', 'E', 'P', 'T', '1'};

std::uint64_t checksum(std::span<const std::uint8_t> bytes, std::uint64_t sum = 0xCBF29CE484222325);

// The header's own sum covers the header (its sum field zero) and the old bytes after it.
std::uint64_t keptSum(KeptHeader header, std::span<const std::uint8_t> old);

}  // namespace nib::file_system
