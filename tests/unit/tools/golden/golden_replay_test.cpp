// SPDX-License-Identifier: GPL-2.0-or-later
// The golden runs replayed: each level of the game, an editor session and a game recorded in the
// window, each at a tick a wake, a frame a wake and 200 ms a wake, must give what was recorded
// (tests/golden/expected.txt). A
// change to the game's behaviour shows here as the run and the row that differ, and the replay's
// own check says by which tick it went another way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_copy_test.h"
#include "golden/golden_runs.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

const fs::path GoldenDir = fs::path(NIB_SOURCE_DIR) / "tests" / "golden";

struct Batch {
  const char* name;
  std::uint64_t micros;
};
struct Case {
  const char* run;
  Batch batch;
};

std::vector<std::string> expectedRows(const std::string& run) {
  std::ifstream in(GoldenDir / "expected.txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(run + " ", 0) == 0) rows.push_back(line);
  }
  return rows;
}

class GoldenReplay : public DataCopyTest, public ::testing::WithParamInterface<Case> {};

TEST_P(GoldenReplay, GivesWhatWasRecorded) {
  const Case& c = GetParam();
  const Session session = readSession((GoldenDir / c.run).string());
  ASSERT_TRUE(session.complete) << c.run;
  const std::vector<std::string> expected = expectedRows(c.run);
  ASSERT_FALSE(expected.empty()) << "no rows for " << c.run << " in expected.txt";
  std::vector<std::string> files;
  for (const std::string& row : expected) {
    const std::string marker = std::string(c.run) + " file ";
    if (row.rfind(marker, 0) == 0)
      files.push_back(row.substr(marker.size(), row.find(' ', marker.size()) - marker.size()));
  }
  std::string difference;
  const std::vector<std::string> rows =
      golden::replayRows(c.run, session, c.batch.micros, files, difference);
  EXPECT_EQ(difference, "") << c.run << " at " << c.batch.name;
  for (std::size_t i = 0; i < std::max(rows.size(), expected.size()); ++i) {
    const std::string got = i < rows.size() ? rows[i] : "(nothing)";
    const std::string want = i < expected.size() ? expected[i] : "(nothing)";
    if (got != want) {
      ADD_FAILURE() << c.run << " at " << c.batch.name << " differs first at row " << i
                    << ":\n  replayed: " << got << "\n  recorded: " << want;
      break;
    }
  }
}

constexpr Batch Tick{"a tick a wake", 1000}, Frame{"14 ticks a wake", 14000},
    Long{"200 ms a wake", 200000};

std::vector<Case> allCases() {
  static const char* const runs[] = {"level01.nibrun", "level02.nibrun", "level03.nibrun",
                                     "level04.nibrun", "level05.nibrun", "level06.nibrun",
                                     "level07.nibrun", "level08.nibrun", "level09.nibrun",
                                     "level10.nibrun", "editor.nibrun",  "window.nibrun"};
  std::vector<Case> cases;
  for (const char* run : runs) {
    for (const Batch& b : {Tick, Frame, Long}) cases.push_back(Case{run, b});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenReplay, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name = param.param.run;
                           name = name.substr(0, name.find('.'));
                           return name + "_" + std::to_string(param.param.batch.micros) + "us";
                         });

}  // namespace
}  // namespace nib
