// A scratch folder for one end-to-end test: the programs read and write their current folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace nib::e2e {

// A folder of its own for the running test, named after it, holding a copy of the data set.
inline std::filesystem::path copyOfDataSet(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / (prefix + std::to_string(getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(NIB_DATA_DIR)) {
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  }
  return dir;
}

}  // namespace nib::e2e
