// SPDX-License-Identifier: GPL-2.0-or-later
// make_golden_runs DATA_DIR OUT_DIR: records the golden runs on a copy of the data set and writes
// them, with what their replays give (expected.txt), into OUT_DIR. Run by hand when the game's
// behaviour is meant to change; the tests replay what it wrote.
// make_golden_runs --whole-game DATA_DIR FILE: records a game played through its ten levels and
// prints how large the recording is.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "golden/golden_runs.h"

namespace fs = std::filesystem;

namespace {

// A fresh copy of the data set to run in, so that the editor's saves land there.
fs::path freshCopy(const fs::path& data, const fs::path& scratch, const char* name) {
  const fs::path folder = scratch / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
      fs::copy_file(entry.path(), folder / entry.path().filename());
    }
  }
  return folder;
}

// A new folder of its own under the system's temporary folder; empty when none could be made.
fs::path scratchFolder() {
  std::random_device seed;
  std::mt19937_64 pick(seed());
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / ("golden-" + std::to_string(pick() % 1000000000));
    // create_directory makes the folder or says it was there: never two runs in one.
    if (fs::create_directory(folder, error)) return folder;
    if (error) return {};
  }
  return {};
}

}  // namespace

// Level 1 is played until it is cleared, and the next one begun; the others for a while each.
constexpr std::int32_t FirstLevelTicks = 100000, LevelTicks = 30000;
// A whole game: each level until cleared, or for at most this long.
constexpr std::int32_t WholeGameLevelTicks = 450000;

int wholeGame(const fs::path& data, const fs::path& file) {
  const fs::path scratch = scratchFolder();
  if (scratch.empty()) return 1;
  fs::current_path(freshCopy(data, scratch, "game"));
  nib::golden::recordWholeGame(file.string(), WholeGameLevelTicks);
  const nib::Session session = nib::readSession(file.string());
  const double minutes = static_cast<double>(session.events.back().time) / 60e6;
  std::cout << "figure\ta whole ten-level game recorded\t" << fs::file_size(file) << " bytes, "
            << static_cast<int>(minutes + 0.5) << " minutes of play\tunder 65,536 bytes\n";
  fs::current_path(scratch.root_path());
  fs::remove_all(scratch);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--whole-game") {
    return wholeGame(fs::absolute(argv[2]), fs::absolute(argv[3]));
  }
  if (argc != 3) {
    std::cerr << "usage: make_golden_runs DATA_DIR OUT_DIR | --whole-game DATA_DIR FILE\n";
    return 64;
  }
  const fs::path data = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
  const fs::path scratch = scratchFolder();
  if (scratch.empty()) return 1;
  try {
    fs::create_directories(out);
    std::vector<std::string> runs;
    for (int level = 0; level < 10; ++level) {
      char name[32];
      std::snprintf(name, sizeof name, "level%02d.nibrun", level + 1);
      fs::current_path(freshCopy(data, scratch, "game"));
      nib::golden::recordLevel((out / name).string(), level,
                               level == 0 ? FirstLevelTicks : LevelTicks);
      runs.push_back(name);
    }
    runs.push_back("editor.nibrun");
    // A game recorded by hand in the window (nibblotgame --record) is kept as it is, and its
    // replay's rows are made anew with the others.
    if (fs::exists(out / "window.nibrun")) runs.push_back("window.nibrun");
    fs::current_path(freshCopy(data, scratch, "editor"));
    nib::golden::recordEditor((out / "editor.nibrun").string());

    std::ofstream expected(out / "expected.txt");
    expected << "# What replaying each golden run gives; made by make_golden_runs.\n";
    for (const std::string& run : runs) {
      fs::current_path(freshCopy(data, scratch, "replay"));
      const nib::Session session = nib::readSession((out / run).string());
      std::vector<std::string> files;
      if (session.header.program == "leveledit") files.push_back(nib::golden::GoldenLevelFile);
      std::string difference;
      for (const std::string& row : nib::golden::replayRows(run, session, 0, files, difference)) {
        expected << row << "\n";
      }
      if (!difference.empty()) {
        std::cerr << run << ": its replay went another way: " << difference << "\n";
        return 1;
      }
      std::cout << run << ": " << fs::file_size(out / run) << " bytes, " << session.events.size()
                << " events\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "make_golden_runs: " << e.what() << "\n";
    fs::remove_all(scratch);
    return 1;
  }
  fs::current_path(scratch.root_path());
  fs::remove_all(scratch);
  return 0;
}
