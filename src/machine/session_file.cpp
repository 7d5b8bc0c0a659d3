// SPDX-License-Identifier: GPL-2.0-or-later
// TEMPORARY stand-in until the real reader lands.
#include "machine/session_file.h"

namespace nib {
SessionWriter::SessionWriter(const std::string& path, const SessionHeader&) : path_(path) {
  (void)file_;
  (void)lastTime_;
  throw SessionError(path + ": not yet");
}
SessionWriter::~SessionWriter() = default;
void SessionWriter::add(const SessionEvent&) {}
void SessionWriter::flush() {}
std::vector<std::uint8_t> encodeSession(const Session&) {
  return {};
}
Session parseSession(std::span<const std::uint8_t>, const std::string& name) {
  throw SessionError(name + ": not yet");
}
Session readSession(const std::string& path) {
  throw SessionError(path + ": not yet");
}
std::uint64_t sessionHash(std::span<const std::uint8_t>) {
  return 0;
}
std::vector<SessionFileHash> hashDataFiles(const std::vector<std::string>&) {
  return {};
}
std::string dataSetDifference(const std::vector<SessionFileHash>&,
                              const std::vector<SessionFileHash>&) {
  return {};
}
}  // namespace nib
