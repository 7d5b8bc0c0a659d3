// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the recorded-run reader: a file is refused with a message that names it, or read into a
// run whose bytes, written again, read back as the same run.
#include <string_view>

#include "fuzz_support.h"
#include "machine/session_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  const std::span<const std::uint8_t> bytes(data, size);
  Session session;
  try {
    session = parseSession(bytes, "RUN.NIB");
  } catch (const SessionError& e) {
    FUZZ_CHECK(std::string_view(e.what()).starts_with("RUN.NIB: "));
    return 0;
  }
  FUZZ_CHECK(session.complete ==
             (!session.events.empty() && session.events.back().kind == SessionEvent::Kind::End));
  // The writer's numbers are the shortest, so the same run never takes more bytes.
  const std::vector<std::uint8_t> again = encodeSession(session);
  FUZZ_CHECK(again.size() <= size);
  FUZZ_CHECK(parseSession(again, "RUN.NIB") == session);
  return 0;
}
