// SPDX-License-Identifier: GPL-2.0-or-later
// Running a program: exit codes, run-time errors, quitting.
#include "machine/runner.h"

#include <gtest/gtest.h>

#include "host/headless/headless_backend.h"
#include "machine/runtime_error.h"
#include "program_state.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {
namespace {

using Runner = ProgramStateTest;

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

std::string rowOf(const std::uint8_t* cells, int row) {
  std::string s;
  for (int c = 0; c < TextColumns; ++c) s += static_cast<char>(cells[(row * TextColumns + c) * 2]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void writeRow(Display& d, int row, const std::string& text, std::uint8_t attr = 0x07) {
  for (std::size_t c = 0; c < text.size(); ++c) {
    d.text[(static_cast<std::size_t>(row) * TextColumns + c) * 2] =
        static_cast<std::uint8_t>(text[c]);
    d.text[(static_cast<std::size_t>(row) * TextColumns + c) * 2 + 1] = attr;
  }
}

TEST(ErrorScreen, TheErrorGoesBelowWhatTheProgramLeft) {
  const std::string error = "Runtime error 2: open WORLD2.COL: No such file or directory";
  const std::string longError = "Runtime error 2: open " + std::string(70, 'N') + ": gone";

  Display text;
  writeRow(text, 0, " title");
  writeRow(text, 12, "Press any key . . .");
  Display blueBand;  // a row of blanks in a colour counts as written
  writeRow(blueBand, 3, "", 0x07);
  blueBand.text[3 * 160 + 1] = 0x1F;
  Display full;
  for (int r = 0; r < TextRows; ++r) writeRow(full, r, "row " + std::to_string(r));
  Display graphics;
  writeRow(graphics, 0, "left over from the start");
  graphics.mode = VideoMode::Graphics;

  struct Row {
    const char* what;
    const Display* left;
    std::string error;
    int errorRow;      // where the line starts
    std::string row0;  // what the top row holds afterwards
    int nextRow;       // where the cursor goes: below the message, on the screen
  } rows[] = {
      {"below the last written row", &text, error, 13, " title", 14},
      {"below a coloured blank row", &blueBand, error, 4, "", 5},
      {"a full screen scrolls up by a row", &full, error, 24, "row 1", 24},
      {"a graphics mode leaves a blank text screen", &graphics, error, 0, error, 1},
      {"a long line wraps onto the next row", &text, longError, 13, " title", 15},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto shown = errorScreen(*r.left, r.error);
    EXPECT_EQ(rowOf(shown.text.data(), 0), r.row0);
    EXPECT_EQ(rowOf(shown.text.data(), r.errorRow), r.error.substr(0, 80));
    if (r.error.size() > 80) {
      EXPECT_EQ(rowOf(shown.text.data(), r.errorRow + 1), r.error.substr(80));
    }
    EXPECT_EQ(shown.text[static_cast<std::size_t>(r.errorRow) * 160 + 1], 0x07);
    EXPECT_EQ(shown.nextRow, r.nextRow);
  }
  const auto shown = errorScreen(text, error);
  EXPECT_EQ(rowOf(shown.text.data(), 12), "Press any key . . .") << "the rows written stay";
}

// The end screen waits for a key press: scripted releases and the clock show how long it held.
TEST_F(Runner, TheLastScreenIsKeptUntilAKeyPress) {
  const auto textEnd = [] {
    setBiosVideoMode(BiosModeText);
    writeTextCell(0, 0, 'B', 0x1F);
    return 0;
  };
  const auto failing = []() -> int {
    setBiosVideoMode(BiosModeGraphics);
    throw RuntimeError(2, "open", "WORLD2.COL", "No such file or directory");
  };
  const auto graphicsEnd = [] {
    setBiosVideoMode(BiosModeGraphics);
    return 0;
  };
  constexpr std::uint64_t Ahead = 200000, Release = 1000000, Press = 2000000;
  // A key typed after the program last read the keyboard, unread when it ends.
  HeadlessBackend* running = nullptr;
  const auto typedAhead = [&running] {
    setBiosVideoMode(BiosModeText);
    writeTextCell(0, 0, 'B', 0x1F);
    running->sleepUntil(Ahead + 1);
    return 0;
  };
  struct Row {
    const char* what;
    std::function<int()> program;
    EndScreen endScreen;
    bool closed;
    std::uint64_t endsAt;  // on the virtual clock
    int exitCode;
    bool typesAhead = false;
  } rows[] = {
      {"kept: a release does not end it, a press does", textEnd, EndScreen::Keep, false, Press, 0},
      {"a key typed before it shows does not end it", typedAhead, EndScreen::Keep, false, Press, 0,
       true},
      {"not kept on a normal end", textEnd, EndScreen::KeepOnError, false, 0, 0},
      {"a run-time error is kept", failing, EndScreen::KeepOnError, false, Press, 2},
      {"nothing kept in a graphics mode", graphicsEnd, EndScreen::Keep, false, 0, 0},
      {"a closed window ends it at once", failing, EndScreen::Keep, true, 0, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetKeyboardState();
    HeadlessBackend backend;
    running = &backend;
    if (r.typesAhead) backend.scheduleBytes(Ahead, {0x1C});
    backend.scheduleBytes(Release, {0xB9});
    backend.scheduleBytes(Press, {0x39});
    if (r.closed) backend.requestQuit();
    const ProgramOutcome o = runProgram(backend, r.program, r.endScreen);
    EXPECT_EQ(o.exitCode, r.exitCode);
    EXPECT_EQ(backend.now(), r.endsAt);
  }
}

// A modifier or a lock key on its own, or Alt with the keys the window and the desktop take for
// themselves, leaves the held screen; every other key ends it. The later Space shows which.
TEST_F(Runner, HeldScreensEndOnRealKeysOnly) {
  using Bytes = std::vector<std::uint8_t>;
  struct Row {
    const char* what;
    Bytes bytes;
    bool ends;
  } rows[] = {
      {"left Shift", {0x2A, 0xAA}, false},
      {"right Shift", {0x36, 0xB6}, false},
      {"left Ctrl", {0x1D, 0x9D}, false},
      {"right Ctrl", {0xE0, 0x1D, 0xE0, 0x9D}, false},
      {"left Alt", {0x38, 0xB8}, false},
      {"right Alt", {0xE0, 0x38, 0xE0, 0xB8}, false},
      {"Alt+Enter", {0x38, 0x1C, 0x9C, 0xB8}, false},
      {"Alt+keypad Enter", {0x38, 0xE0, 0x1C, 0xE0, 0x9C, 0xB8}, false},
      {"Alt+Tab", {0x38, 0x0F, 0x8F, 0xB8}, false},
      {"Caps Lock", {0x3A, 0xBA}, false},
      {"Num Lock", {0x45, 0xC5}, false},
      {"Scroll Lock", {0x46, 0xC6}, false},
      {"left Windows key", {0xE0, 0x5B, 0xE0, 0xDB}, false},
      {"Enter", {0x1C, 0x9C}, true},
      {"Tab", {0x0F, 0x8F}, true},
      {"Enter after Alt was let go", {0x38, 0xB8, 0x1C, 0x9C}, true},
      {"Alt+X", {0x38, 0x2D, 0xAD, 0xB8}, true},
      {"Shift+A", {0x2A, 0x1E, 0x9E, 0xAA}, true},
      {"Esc", {0x01, 0x81}, true},
      {"Insert with Num Lock on, behind its own shift", {0xE0, 0x2A, 0xE0, 0x52}, true},
      {"Ctrl+Break", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}, true},
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, true},
  };
  constexpr std::uint64_t First = 1000000, Space = 2000000;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetKeyboardState();
    HeadlessBackend backend;
    for (std::uint8_t b : r.bytes) backend.scheduleBytes(First, {b});
    backend.scheduleBytes(Space, {0x39, 0xB9});
    runProgram(
        backend,
        [] {
          setBiosVideoMode(BiosModeText);
          return 0;
        },
        EndScreen::Keep);
    EXPECT_EQ(backend.now(), r.ends ? First : Space);
  }
}

TEST_F(Runner, ARunTimeErrorIsShownInTheWindowAndStandardOutputKeepsTheTextScreen) {
  {
    // Raised in a graphics mode: the window goes back to text to show it.
    HeadlessBackend backend;
    backend.bytesOnWait({0x1C});
    runProgram(backend, []() -> int {
      setBiosVideoMode(BiosModeGraphics);
      throw RuntimeError(2, "open", "WORLD2.COL", "No such file or directory");
    });
    ASSERT_EQ(backend.lastPresented().mode, VideoMode::Text);
    EXPECT_EQ(rowOf(backend.lastPresented().memory.data(), 0),
              "Runtime error 2: open WORLD2.COL: No such file or directory");
  }
  HeadlessBackend backend;
  backend.bytesOnWait({0x1C});
  const ProgramOutcome o = runProgram(backend, []() -> int {
    setBiosVideoMode(BiosModeText);
    writeTextCell(0, 0, 'L', 0x07);
    throw RuntimeError(100, "read", "NIBBLOT.FNT", "file ends early");
  });
  ASSERT_EQ(backend.lastPresented().mode, VideoMode::Text);
  EXPECT_EQ(rowOf(backend.lastPresented().memory.data(), 1),
            "Runtime error 100: read NIBBLOT.FNT: file ends early");
  EXPECT_EQ(backend.lastPresented().cursorRow, 2) << "the cursor stays over the message";
  EXPECT_EQ(backend.lastPresented().cursorColumn, 0);
  EXPECT_EQ(rowOf(o.text.data(), 0), "L");
  EXPECT_EQ(rowOf(o.text.data(), 1), "") << "the error goes to standard error, not to the dump";
}

TEST_F(Runner, ScriptThatRunsOutEndsAKeyWaitCleanly) {
  HeadlessBackend backend;
  const ProgramOutcome o = runProgram(backend, [] {
    biosReadKey();
    return 7;
  });
  EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
}  // namespace nib
