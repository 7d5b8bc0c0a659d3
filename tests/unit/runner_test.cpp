// Running a program: exit codes, run-time errors, quitting.
#include "platform/runner.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "platform/runtime_error.h"
#include "program_state.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {
namespace {

using Runner = ProgramStateTest;

// Runs small lambdas through runProgram on a headless backend and compares the exit code and error
// line with those expected for a normal end, a run-time error and a quit.
TEST_F(Runner, EndsOfAProgram) {
  struct Row {
    const char* what;
    std::function<int()> program;
    int exitCode;
    std::string error;
  } rows[] = {
      {"normal end", [] { return 0; }, 0, ""},
      {"run-time error",
       []() -> int { throw RuntimeError(2, "open", "NIBBLOT.FNT", "No such file or directory"); },
       2, "Runtime error 2: open NIBBLOT.FNT: No such file or directory"},
      {"short read", []() -> int { throw RuntimeError(100, "read", "X.CEL", "file ends early"); },
       100, "Runtime error 100: read X.CEL: file ends early"},
      {"window closed during a delay",
       [] {
         // Only delay can end this loop, by leaving the program when a quit is pending; the 5 is
         // never returned.
         for (;;) delay(1);
         return 5;
       },
       0, ""},
  };
  for (const Row& r : rows) {
    resetKeyboardState();
    HeadlessBackend backend;
    // Pending in every row, but the rows that never wait keep their own exit code and error.
    backend.requestQuit();
    const ProgramOutcome o = runProgram(backend, r.program);
    EXPECT_EQ(o.exitCode, r.exitCode) << r.what;
    EXPECT_EQ(o.error, r.error) << r.what;
  }
}

TEST_F(Runner, ScriptThatRunsOutEndsAKeyWaitCleanly) {
  HeadlessBackend backend;
  const ProgramOutcome o = runProgram(backend, [] {
    // With no key bytes scheduled the wait can't be met, so the program ends here with 0 instead
    // of 7.
    biosReadKey();
    return 7;
  });
  EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
}  // namespace nib
