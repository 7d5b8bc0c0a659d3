// SPDX-License-Identifier: GPL-2.0-or-later
// What the file services of each system (dos_file_posix.cpp, dos_file_windows.cpp) share: the
// error kept for the next checked operation and the tests' faults, kept in dos_file_shared.cpp.
#pragma once

#include <cstddef>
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

// Throws the system's error `code` for `operation` on `file`.
[[noreturn]] void fail(int code, const char* operation, const std::string& file);

}  // namespace nib::file_system
