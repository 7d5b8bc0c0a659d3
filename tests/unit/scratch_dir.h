// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh directory for one test, removed afterwards, with helpers to put and read whole files;
// the program-wide state is reset around it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "program_state.h"

namespace nib {

using Bytes = std::vector<std::uint8_t>;

// A new, empty folder in the temporary one, named stem.<random>: made by create_directory, which
// fails on a name taken, so that tests run at once never share one (mkdtemp is POSIX only).
inline std::filesystem::path freshTempDir(const std::string& stem) {
  std::random_device random;
  for (;;) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (stem + "." + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

class ScratchDirTest : public ProgramStateTest {
 protected:
  void SetUp() override { dir = freshTempDir("nibblot-test"); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& leaf) const { return (dir / leaf).string(); }

  static void put(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the directory, sorted: what a save left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir;
};

// The same, with the directory the current one while the test runs, so that bare names land
// there as a program's do.
class InScratchDirTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    ScratchDirTest::TearDown();
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace nib
