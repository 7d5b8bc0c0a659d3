// SPDX-License-Identifier: GPL-2.0-or-later
// The file services' rules that are the same on every system: the error kept for the next checked
// operation, the tests' faults and the form of a kept copy. The files themselves are in
// dos_file_posix.cpp and dos_file_windows.cpp.
#include "machine/dos_file_shared.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "machine/dos_file.h"
#include "machine/runtime_error.h"

namespace nib {

namespace {

// Set by keepErrorPending, thrown by the next checked operation.
std::optional<RuntimeError> pendingError;

// A test's fault, and the calls that change a file since it was armed.
FileFault armedFault;
int fileCalls[static_cast<int>(FileCall::Remove) + 1];

}  // namespace

namespace file_system {

void raisePendingError() {
  if (!pendingError) return;
  const RuntimeError error = *pendingError;
  pendingError.reset();
  throw error;
}

bool faultHere(FileCall call) {
  const int nth = ++fileCalls[static_cast<int>(call)];
  const int any = ++fileCalls[static_cast<int>(FileCall::Any)];
  if (armedFault.nth == 0) return false;
  if ((armedFault.call == FileCall::Any ? any
       : armedFault.call == call        ? nth
                                        : 0) != armedFault.nth) {
    return false;
  }
  if (armedFault.error == 0) stopProcessNow();
  errno = armedFault.error;
  return true;
}

std::size_t faultWriteLimit() {
  return armedFault.writeLimit;
}

std::string installedDataPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  // A name with a folder, or a drive, in it names one file; only a bare one has a fallback.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\:") != std::string::npos) {
    return {};
  }
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

void fail(int code, const char* operation, const std::string& file) {
  throw RuntimeError(code, operation, file, std::strerror(code));
}

std::uint64_t checksum(std::span<const std::uint8_t> bytes, std::uint64_t sum) {
  for (const std::uint8_t b : bytes) sum = (sum ^ b) * 0x100000001B3ull;
  return sum;
}

std::uint64_t keptSum(KeptHeader header, std::span<const std::uint8_t> old) {
  header.sum = 0;
  return checksum(
      old, checksum(std::span(reinterpret_cast<const std::uint8_t*>(&header), sizeof header)));
}

}  // namespace file_system

void keepErrorPending(const RuntimeError& error) {
  if (!pendingError) pendingError = error;  // the first failure is the one reported
}

void resetPendingError() {
  pendingError.reset();
}

void armFileFault(const FileFault& fault) {
  armedFault = fault;
  std::fill(std::begin(fileCalls), std::end(fileCalls), 0);
}

int fileCallCount(FileCall call) {
  return fileCalls[static_cast<int>(call)];
}

void resetFileFaults() {
  armFileFault({});
}

}  // namespace nib
