// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' command line as a terminal sees it: options that make no sense, recorded runs
// that cannot be replayed here, a replay that parts ways with its recording, and the golden runs
// replayed headless giving the figures they were recorded with.
#include "host/cli/program_main.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data_copy_test.h"
#include "editor/editor_main.h"
#include "game/startup.h"
#include "host/sdl/sdl_window.h"
#include "machine/runtime_error.h"
#include "machine/session_file.h"
#include "world/data_folder.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

const fs::path GoldenDir = fs::path(NIB_SOURCE_DIR) / "tests" / "golden";

enum class Program { Game, Editor };

// Built as each program's main builds it; `ran` counts the program's starts.
ProgramInfo infoFor(Program which, int& ran) {
  if (which == Program::Game) {
    return {"nibblotgame", WindowTitle,
            [&ran] {
              ++ran;
              return GameMain();
            },
            EndScreen::Keep, dataSetFiles()};
  }
  return {"leveledit", EditorWindowTitle,
          [&ran] {
            ++ran;
            return EditorMain();
          },
          EndScreen::KeepOnError, dataSetFiles()};
}

// The row of tests/golden/expected.txt that starts with `prefix`.
std::string expectedRow(const std::string& prefix) {
  std::ifstream in(GoldenDir / "expected.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  ADD_FAILURE() << "no row " << prefix << " in expected.txt";
  return {};
}

// The `replay:` line a headless replay prints for a row "ticks N clock T frames F ...".
std::string replayLineFor(const std::string& row) {
  std::istringstream words(row);
  std::string line = "replay:", name, value;
  while (words >> name >> value) line += " " + name + " " + value + ",";
  line.back() = '\n';
  return line;
}

// The last line of a text, with its newline.
std::string lastLine(const std::string& text) {
  const std::size_t start = text.rfind('\n', text.size() < 2 ? 0 : text.size() - 2);
  return start == std::string::npos ? text : text.substr(start + 1);
}

struct Ran {
  int code = -1;
  std::string out, err;
  int starts = 0;  // how often the program itself was started
};

class ProgramMainTest : public DataCopyTest {
 protected:
  static Ran run(Program which, const std::vector<std::string>& args) {
    Ran r;
    std::ostringstream out, err;
    r.code = programMain(infoFor(which, r.starts), args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  static std::string golden(const std::string& name) { return (GoldenDir / name).string(); }
  // A golden run changed by `change`, written into the scratch folder as `name`.
  std::string changedRun(const std::string& from, const std::string& name,
                         const std::function<void(Session&)>& change) const {
    Session session = readSession(golden(from));
    change(session);
    put(path(name), encodeSession(session));
    return path(name);
  }
};

struct RefusedCase {
  const char* name;
  Program program;
  std::vector<std::string> args;  // "@" names a file that `prepare` made in the scratch folder
  std::function<void(const fs::path& dir)> prepare;
  int code;
  std::vector<std::string> saysOnErr;
};

TEST_F(ProgramMainTest, WhatCannotBeRunIsRefusedWithItsCodeBeforeTheProgramStarts) {
  const auto noFile = [](const fs::path&) {};
  const std::vector<RefusedCase> cases = {
      {"an unknown option",
       Program::Game,
       {"--bogus"},
       noFile,
       ErrorUsage,
       {"nibblotgame: unknown option --bogus", "usage: nibblotgame"}},
      {"--record without a file",
       Program::Game,
       {"--record"},
       noFile,
       ErrorUsage,
       {"--record needs a file name", "usage:"}},
      {"--record with --replay",
       Program::Game,
       {"--record", "a.nibrun", "--replay", "b.nibrun"},
       noFile,
       ErrorUsage,
       {"cannot be used together", "usage:"}},
      {"--headless without --replay",
       Program::Editor,
       {"--headless"},
       noFile,
       ErrorUsage,
       {"--headless needs --replay FILE"}},
      {"a missing run file",
       Program::Game,
       {"--replay", "none.nibrun", "--headless"},
       noFile,
       ErrorBadReplay,
       {"none.nibrun: cannot be read"}},
      {"a folder",
       Program::Game,
       {"--replay", "@", "--headless"},
       [](const fs::path& at) { fs::create_directory(at); },
       ErrorBadReplay,
       {"cannot be read"}},
      {"an empty file",
       Program::Game,
       {"--replay", "@", "--headless"},
       [](const fs::path& at) { put(at.string(), {}); },
       ErrorBadReplay,
       {"is empty"}},
      {"random bytes",
       Program::Editor,
       {"--replay", "@", "--headless"},
       [](const fs::path& at) {
         Bytes noise(300);
         std::uint32_t x = 12345;
         for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
         put(at.string(), noise);
       },
       ErrorBadReplay,
       {"is not a recorded run"}},
      {"the editor's run given to the game",
       Program::Game,
       {"--replay", golden("editor.nibrun"), "--headless"},
       noFile,
       ErrorBadReplay,
       {"is a run of leveledit; replay it with leveledit"}},
      {"a run whose data set differs",
       Program::Game,
       {"--replay", golden("level01.nibrun"), "--headless"},
       [](const fs::path& at) {
         Bytes levels = contents((at.parent_path() / "NIBBLOT.VEL").string());
         levels[100] ^= 1;
         put((at.parent_path() / "NIBBLOT.VEL").string(), levels);
       },
       ErrorBadReplay,
       {"cannot replay", "NIBBLOT.VEL differs"}},
      {"a recording into a missing folder",
       Program::Game,
       {"--record", "gone/run.nibrun"},
       noFile,
       ErrorCannotRecord,
       {"cannot record into gone/run.nibrun"}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path made = dir / "made.nibrun";
    c.prepare(made);
    std::vector<std::string> args = c.args;
    for (std::string& a : args) a = a == "@" ? made.string() : a;
    const Ran r = run(c.program, args);
    EXPECT_EQ(r.code, c.code);
    for (const std::string& words : c.saysOnErr) {
      EXPECT_NE(r.err.find(words), std::string::npos) << "err: " << r.err;
    }
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.starts, 0) << "the program started";
    fs::remove_all(made);
    for (const auto& entry : fs::directory_iterator(NIB_DATA_DIR)) {
      fs::copy_file(entry.path(), dir / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
}

TEST_F(ProgramMainTest, HelpPrintsTheUsageOnStandardOutput) {
  const Ran r = run(Program::Editor, {"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("usage: leveledit", 0), 0u) << r.out;
  for (const char* option :
       {"--record FILE", "--replay FILE", "--replay-fast", "--headless", "--help"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.starts, 0);
}

// The replay checks the display about once a second: one check changed is found at its tick.
TEST_F(ProgramMainTest, ARunWithOneCheckChangedSaysWhereItWentAnotherWay) {
  const std::string run = changedRun("editor.nibrun", "tampered.nibrun", [](Session& s) {
    std::size_t checks = 0;
    for (SessionEvent& e : s.events) {
      if (e.kind == SessionEvent::Kind::Check && ++checks == 2) e.value ^= 1;
    }
    ASSERT_GE(checks, 2u);
  });
  const Ran r = ProgramMainTest::run(Program::Editor, {"--replay", run, "--headless"});
  EXPECT_EQ(r.code, ErrorReplayDiffers);
  EXPECT_NE(r.err.find("tampered.nibrun: the replay went another way by "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("(tick "), std::string::npos) << r.err;
  EXPECT_NE(lastLine(r.out).find("exit 70"), std::string::npos) << r.out;
}

// Cut off in play, where the game waits for no key: the replay ends where the input does.
TEST_F(ProgramMainTest, ACutOffRunPlaysAsFarAsItGoesAndSaysSo) {
  std::uint64_t lastTime = 0;
  const std::string run = changedRun("level01.nibrun", "cut.nibrun", [&lastTime](Session& s) {
    s.events.resize(s.events.size() / 2);
    s.complete = false;
    lastTime = s.events.back().time;
  });
  const Ran r = ProgramMainTest::run(Program::Game, {"--replay", run, "--headless"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("cut.nibrun was cut off before the run ended; it plays as far as it goes"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.starts, 1);
  const std::string line = lastLine(r.out);
  ASSERT_EQ(line.rfind("replay: ticks ", 0), 0u) << r.out;
  const std::uint64_t clock = std::stoull(line.substr(line.find("clock ") + 6));
  EXPECT_GE(clock, lastTime);
  EXPECT_LE(clock, lastTime + 1000000) << "it played on past its input";
}

struct GoldenCase {
  const char* run;
  Program program;
  const char* saves;  // the file the run saves, or nullptr
};

TEST_F(ProgramMainTest, TheGoldenRunsReplayedHeadlessGiveWhatWasRecorded) {
  for (const GoldenCase& c : {GoldenCase{"level01.nibrun", Program::Game, nullptr},
                              GoldenCase{"editor.nibrun", Program::Editor, "GOLDEN.VEL"}}) {
    SCOPED_TRACE(c.run);
    const Ran r = run(c.program, {"--replay", golden(c.run), "--headless"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lastLine(r.out), replayLineFor(expectedRow(std::string(c.run) + " end ")));
    if (c.saves != nullptr) {
      const Bytes saved = contents(path(c.saves));
      std::ostringstream row;
      char hash[24];
      std::snprintf(hash, sizeof hash, "%016llx",
                    static_cast<unsigned long long>(sessionHash(saved)));
      row << "size " << saved.size() << " hash " << hash;
      EXPECT_EQ(row.str(), expectedRow(std::string(c.run) + " file " + c.saves + " "));
    }
  }
}

// A window that cannot open ends the run before anything is recorded: no empty file is left
// under the name, which a replay would then refuse as no run at all.
TEST_F(ProgramMainTest, ARecordingThatNeverStartedLeavesNoFileBehind) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string before = driver ? driver : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  const Ran r = run(Program::Game, {"--record", "run.nibrun"});
  if (driver) {
    setenv("SDL_VIDEODRIVER", before.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.starts, 0);
  EXPECT_FALSE(fs::exists(dir / "run.nibrun"));
}

}  // namespace
}  // namespace nib
