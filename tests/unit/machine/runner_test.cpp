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

// Runs small lambdas through runProgram on a headless backend and checks what comes back: the exit
// code, the error line, the text screen, the virtual clock and the last picture presented. The
// layout of the error message is checked apart from that, by calling errorScreen on hand-built
// displays. rowOf and writeRow translate between strings and screen memory, where a cell is a
// character byte followed by an attribute byte. Key bytes and quit requests are set on the backend
// before runProgram, because by the time it returns the program and its end screen are over.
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
         // The loop has no exit of its own, so the row passes only if delay leaves the program
         // once a quit is pending. The 5 below is not the expected 0, so a plain return would show
         // up.
         for (;;) delay(1);
         return 5;
       },
       0, ""},
  };
  for (const Row& r : rows) {
    resetKeyboardState();
    HeadlessBackend backend;
    // The quit is pending in every row, yet the rows that never wait still expect their own code
    // and error: a quit does not replace a result reached without waiting.
    backend.requestQuit();
    const ProgramOutcome o = runProgram(backend, r.program);
    EXPECT_EQ(o.exitCode, r.exitCode) << r.what;
    EXPECT_EQ(o.error, r.error) << r.what;
  }
}

// Reads only the even bytes, the characters, and trims trailing blanks, so an empty row compares
// equal to "". With 80 columns, row 1 starts at byte 160.
std::string rowOf(const std::uint8_t* cells, int row) {
  std::string s;
  for (int c = 0; c < TextColumns; ++c) s += static_cast<char>(cells[(row * TextColumns + c) * 2]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// There is no bounds check: the row and the text length must fit the screen, and text past the
// last column would run on into the next row.
void writeRow(Display& d, int row, const std::string& text, std::uint8_t attr = 0x07) {
  for (std::size_t c = 0; c < text.size(); ++c) {
    d.text[(static_cast<std::size_t>(row) * TextColumns + c) * 2] =
        static_cast<std::uint8_t>(text[c]);
    d.text[(static_cast<std::size_t>(row) * TextColumns + c) * 2 + 1] = attr;
  }
}

TEST(ErrorScreen, TheErrorGoesBelowWhatTheProgramLeft) {
  const std::string error = "Runtime error 2: open WORLD2.COL: No such file or directory";
  // 22 + 70 + 6 = 98 characters, so 80 go on the first row and 18 wrap onto the next.
  const std::string longError = "Runtime error 2: open " + std::string(70, 'N') + ": gone";

  Display text;
  writeRow(text, 0, " title");
  writeRow(text, 12, "Press any key . . .");
  Display blueBand;  // a row of blanks in a colour counts as written
  writeRow(blueBand, 3, "", 0x07);
  // Changes only the attribute of row 3, column 0 (byte 481). The colour alone makes the row count
  // as written, so the error is expected on row 4.
  blueBand.text[3 * 160 + 1] = 0x1F;
  Display full;
  // With the last row, 24, in use there is no free row below it; "row 0" is scrolled off and the
  // error takes row 24.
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
  } rows[] = {
      {"below the last written row", &text, error, 13, " title"},
      {"below a coloured blank row", &blueBand, error, 4, ""},
      {"a full screen scrolls up by a row", &full, error, 24, "row 1"},
      {"a graphics mode leaves a blank text screen", &graphics, error, 0, error},
      {"a long line wraps onto the next row", &text, longError, 13, " title"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto shown = errorScreen(*r.left, r.error);
    EXPECT_EQ(rowOf(shown.text.data(), 0), r.row0);
    // For an error of up to 80 characters substr(0, 80) is the whole string; only the long one
    // goes on to the check of the next row.
    EXPECT_EQ(rowOf(shown.text.data(), r.errorRow), r.error.substr(0, 80));
    if (r.error.size() > 80) {
      EXPECT_EQ(rowOf(shown.text.data(), r.errorRow + 1), r.error.substr(80));
    }
    EXPECT_EQ(shown.text[static_cast<std::size_t>(r.errorRow) * 160 + 1], 0x07);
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
  // Virtual microseconds. The release comes first, so a screen that ended on just any key byte
  // would stop at 1000000 instead of 2000000.
  constexpr std::uint64_t Release = 1000000, Press = 2000000;
  struct Row {
    const char* what;
    std::function<int()> program;
    EndScreen endScreen;
    bool closed;
    std::uint64_t endsAt;  // on the virtual clock
    int exitCode;
  } rows[] = {
      {"kept: a release does not end it, a press does", textEnd, EndScreen::Keep, false, Press, 0},
      {"not kept on a normal end", textEnd, EndScreen::KeepOnError, false, 0, 0},
      {"a run-time error is kept", failing, EndScreen::KeepOnError, false, Press, 2},
      {"nothing kept in a graphics mode", graphicsEnd, EndScreen::Keep, false, 0, 0},
      {"a closed window ends it at once", failing, EndScreen::Keep, true, 0, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetKeyboardState();
    HeadlessBackend backend;
    // 0xB9 is 0x39 with bit 7 set, the release of the same key that is pressed later.
    backend.scheduleBytes(Release, {0xB9});
    backend.scheduleBytes(Press, {0x39});
    if (r.closed) backend.requestQuit();
    const ProgramOutcome o = runProgram(backend, r.program, r.endScreen);
    EXPECT_EQ(o.exitCode, r.exitCode);
    // The clock moves on only while something waits, so 0 means that no end screen was held.
    EXPECT_EQ(backend.now(), r.endsAt);
  }
}

TEST_F(Runner, ARunTimeErrorIsShownInTheWindowAndStandardOutputKeepsTheTextScreen) {
  HeadlessBackend backend;
  backend.bytesOnWait({0x1C});
  const ProgramOutcome o = runProgram(backend, []() -> int {
    setBiosVideoMode(BiosModeText);
    writeTextCell(0, 0, 'L', 0x07);
    throw RuntimeError(100, "read", "NIBBLOT.FNT", "file ends early");
  });
  // Fatal on failure, because the checks below read the memory as text cells.
  ASSERT_EQ(backend.lastPresented().mode, VideoMode::Text);
  EXPECT_EQ(rowOf(backend.lastPresented().memory.data(), 1),
            "Runtime error 100: read NIBBLOT.FNT: file ends early");
  // The program wrote only row 0, so the message takes row 1 and the cursor goes to the start of
  // row 2.
  EXPECT_EQ(backend.lastPresented().cursorRow, 2) << "the cursor stays over the message";
  EXPECT_EQ(backend.lastPresented().cursorColumn, 0);
  // The outcome's text is the program's own screen: its row 1 is blank where the window shows the
  // error.
  EXPECT_EQ(rowOf(o.text.data(), 0), "L");
  EXPECT_EQ(rowOf(o.text.data(), 1), "") << "the error goes to standard error, not to the dump";
}

TEST_F(Runner, ScriptThatRunsOutEndsAKeyWaitCleanly) {
  HeadlessBackend backend;
  const ProgramOutcome o = runProgram(backend, [] {
    // No key bytes are scheduled, so the wait can't be met. An exit code of 0 rather than 7 shows
    // that the program was left from inside this call.
    biosReadKey();
    return 7;
  });
  EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
}  // namespace nib
