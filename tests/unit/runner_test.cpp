// Running a program: exit codes, run-time errors, quitting, and the start-up screen of the game.
#include "platform/runner.h"

#include <gtest/gtest.h>

#include "game/startup.h"
#include "platform/headless/headless_backend.h"
#include "platform/runtime_error.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {
namespace {

std::string rowText(const ProgramOutcome& o, int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(o.text[(row * 80 + c) * 2]);
  return s;
}

TEST(Runner, EndsOfAProgram) {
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
         for (;;) delay(1);
         return 5;
       },
       0, ""},
  };
  for (const Row& r : rows) {
    resetKeyboardState();
    HeadlessBackend backend;
    backend.requestQuit();
    const ProgramOutcome o = runProgram(backend, r.program);
    EXPECT_EQ(o.exitCode, r.exitCode) << r.what;
    EXPECT_EQ(o.error, r.error) << r.what;
  }
}

TEST(Runner, ScriptThatRunsOutEndsAKeyWaitCleanly) {
  resetKeyboardState();
  HeadlessBackend backend;
  const ProgramOutcome o = runProgram(backend, [] {
    biosReadKey();
    return 7;
  });
  EXPECT_EQ(o.exitCode, 0);
}

TEST(GameStartup, ShowsTheTitleBarAndEndsOnAKey) {
  resetKeyboardState();
  resetPixelProcs();
  HeadlessBackend backend;
  backend.bytesOnWait({0x39, 0xB9});  // Space
  const ProgramOutcome o = runProgram(backend, GameMain);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_TRUE(o.endedInText);
  const std::string title = " Nibblot 2 - Maze Madness system operation.";
  EXPECT_EQ(rowText(o, 0), title + std::string(80 - title.size(), ' '));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(o.text[c * 2 + 1], 0x1F) << "column " << c;
  EXPECT_EQ(rowText(o, 12).substr(0, 19), "Press any key . . .");
  // The screen was presented, title bar included, before the program waited for the key.
  ASSERT_FALSE(backend.frameHashes().empty());
  EXPECT_EQ(backend.lastPresented().memory[2], 'N');
  EXPECT_EQ(backend.lastPresented().cursorTop, 32);
}

}  // namespace
}  // namespace nib
