// SPDX-License-Identifier: GPL-2.0-or-later
// The recorded-run file's writer killed part-way by a signal, which only POSIX systems send.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/session_file.h"
#include "machine/session_file_fixture.h"

namespace nib {
namespace {

// A forked child writes five events and kills itself, so no destructor gets to write out what the
// writer still holds. The parent then reads back what reached the file.
TEST_F(SessionWriterTest, AWriterKilledMidWayLeavesTheRunUpToItsLastCheck) {
  const std::string name = path("killed.nib");
  const std::vector<SessionEvent> events = {key(10, 0x1C), read(20, SessionRead::TimeOfDay, 7),
                                            check(30, 0x1234), key(40, 0x9C), key(50, 0x01)};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not return into the test runner. If the writer throws, it leaves with _exit(1),
  // and the parent's WIFSIGNALED check fails.
  if (child == 0) {
    try {
      SessionWriter writer(name, sampleHeader());
      for (const SessionEvent& event : events) writer.add(event);
      ::kill(::getpid(), SIGKILL);
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const Session session = readSession(name);
  EXPECT_FALSE(session.complete);
  EXPECT_EQ(session.header, sampleHeader());
  // The Check is the third event, so the keys at 40 and 50 are lost.
  EXPECT_EQ(session.events, std::vector<SessionEvent>(events.begin(), events.begin() + 3));
}

}  // namespace
}  // namespace nib
