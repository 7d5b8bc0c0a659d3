// SPDX-License-Identifier: GPL-2.0-or-later
// A program started away from its data set says where it looked and how to start it.
#include "world/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_main.h"
#include "game/startup.h"
#include "host/headless/headless_backend.h"
#include "host/text_dump.h"
#include "machine/runner.h"
#include "scratch_dir.h"

namespace nib {
namespace {

// Runs the game and the editor on a headless machine from a scratch folder holding a chosen part
// of the data set, then checks the exit code, error line and hint. A table drives the runs: the
// hint is expected only when the folder is empty, and a single data file is enough to silence it.
// A separate test fills in an outcome by hand and checks how it is printed.
class DataFolder : public InScratchDirTest {};

TEST_F(DataFolder, OnlyAFolderWithNoneOfTheDataSetGetsTheHint) {
  // Gives the full paths of the regular files in the data folder except the one named; a name that
  // matches nothing leaves the whole set in.
  const auto wholeSetBut = [](const char* missing) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(NIB_DATA_DIR)) {
      if (e.is_regular_file() && e.path().filename() != missing) names.push_back(e.path().string());
    }
    return names;
  };
  struct Row {
    const char* what;
    std::function<int()> program;
    std::vector<std::string> files;  // copied into the folder first
    std::string error;
    std::string hintNames;  // empty: no hint
  } rows[] = {
      {"the game in an empty folder",
       GameMain,
       {},
       "Runtime error 2: open NIBBLOT.FNT: No such file or directory",
       "\"make play\""},
      {"the editor in an empty folder",
       EditorMain,
       {},
       "Runtime error 2: open WORLD1.COL: No such file or directory",
       "\"make edit\""},
      {"the game beside a level file alone",
       GameMain,
       {std::string(NIB_DATA_DIR) + "/NIBBLOT.VEL"},
       "Runtime error 2: open NIBBLOT.FNT: No such file or directory",
       ""},
      {"the editor beside its font file alone",
       EditorMain,
       {std::string(NIB_DATA_DIR) + "/dos.fnt"},
       "Runtime error 2: open WORLD1.COL: No such file or directory",
       ""},
      {"the game with one later file missing", GameMain, wholeSetBut("SCREEN.CEL"),
       "Runtime error 2: open SCREEN.CEL: No such file or directory", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The rows share one folder. Without this, dos.fnt from the fourth row would still be there in
    // the fifth, and copy_file throws when its target exists.
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e);
    for (const std::string& f : r.files) {
      std::filesystem::copy_file(f, dir / std::filesystem::path(f).filename());
    }
    resetProgramState();
    HeadlessBackend backend;
    const ProgramOutcome o = runProgram(backend, r.program);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.error, r.error);
    // An empty hintNames needs its own branch, since find("") succeeds on any string and would let
    // an unwanted hint pass.
    if (r.hintNames.empty()) {
      EXPECT_EQ(o.hint, "");
    } else {
      // The parentheses pin the whole path, so a longer or shorter one does not match.
      EXPECT_NE(o.hint.find("(" + dir.string() + ")"), std::string::npos) << o.hint;
      EXPECT_NE(o.hint.find(r.hintNames), std::string::npos) << o.hint;
      EXPECT_EQ(o.hint.find('\n'), std::string::npos) << "one line";
    }
  }
}

TEST(DataFolderReport, TheHintFollowsTheErrorLineOnStandardError) {
  ProgramOutcome o;
  o.exitCode = 2;
  o.error = "Runtime error 2: open NIBBLOT.FNT: No such file or directory";
  o.hint = "The data set is looked for in ...";
  testing::internal::CaptureStderr();
  reportOutcome(o);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), o.error + "\n" + o.hint + "\n");
}

}  // namespace
}  // namespace nib
