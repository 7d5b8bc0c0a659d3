// SPDX-License-Identifier: GPL-2.0-or-later
// A test run inside a fresh copy of the data set, as the programs run in their data folder, so
// that what a run saves stays out of the build.
#pragma once

#include <filesystem>

#include "scratch_dir.h"

namespace nib {

class DataCopyTest : public InScratchDirTest {
 protected:
  void SetUp() override {
    InScratchDirTest::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(NIB_DATA_DIR)) {
      if (entry.is_regular_file()) {
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
      }
    }
  }
};

}  // namespace nib
