// SPDX-License-Identifier: GPL-2.0-or-later
// Level saves that fail in ways only POSIX systems make: a file size limit in a child process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "level/level_file_fixture.h"
#include "machine/runtime_error.h"

namespace nib {
namespace {

// The disk fills part-way through (a file size limit, set in a child so it stays there).
TEST_F(LevelFileTest, SaveThatRunsOutOfRoomKeepsTheOldFile) {
  writeLevelFile("full.vel", patternedSet(1));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      writeLevelFile("full.vel", patternedSet(2));
    } catch (const RuntimeError& e) {
      ::_exit(e.code == ErrorShortWrite && e.file == "full.vel" ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong error, 3: no error";
  EXPECT_EQ(contents("full.vel"), imageOf(patternedSet(1)));
  EXPECT_EQ(entries(), std::vector<std::string>{"full.vel"});
}

}  // namespace
}  // namespace nib
