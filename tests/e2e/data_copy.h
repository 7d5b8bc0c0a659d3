// SPDX-License-Identifier: GPL-2.0-or-later
// The data set as the end-to-end tests use it: a scratch copy for one test (the programs read
// and write their current folder), its files' bytes and its palettes' window colours.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The 0xRRGGBB colours a palette file (WORLDn.COL) shows in the window, by the programs' one
// rule from 6 bits to 8; black where the file is short.
inline std::array<std::uint32_t, 256> windowColours(const std::filesystem::path& palette) {
  const std::vector<std::uint8_t> dac = readBytes(palette);
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size() && 3 * i + 2 < dac.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      colours[i] = colours[i] << 8 | (dac[3 * i + k] * 255u + 31) / 63;
    }
  }
  return colours;
}

}  // namespace nib::e2e
