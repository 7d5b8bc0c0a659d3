// SPDX-License-Identifier: GPL-2.0-or-later
// make_dataset SOURCES OUT PREVIEWS: builds the whole data set, printing how long it took.
#include <chrono>
#include <cstdio>
#include <exception>

#include "dataset.h"

// Runs the makers one after another on one shared Context and stops at the first that throws: its
// message goes to stderr and the exit code is 1. Nothing here removes what earlier makers wrote. A
// wrong argument count gives 2.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_dataset SOURCES OUT PREVIEWS\n");
    return 2;
  }
  const nib::dataset::Context ctx{argv[1], argv[2], argv[3]};
  const auto start = std::chrono::steady_clock::now();
  try {
    // Both folders are there before the first maker runs; create_directories accepts ones that
    // already exist.
    std::filesystem::create_directories(ctx.out);
    std::filesystem::create_directories(ctx.previews);
    nib::dataset::makeWorlds(ctx);
    nib::dataset::makeStartScreen(ctx);
    nib::dataset::makeFonts(ctx);
    nib::dataset::makeSounds(ctx);
    nib::dataset::makeLevels(ctx);
    nib::dataset::makeMusic(ctx);
    nib::dataset::makeGuide(ctx);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_dataset: %s\n", e.what());
    return 1;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("data set made in %.0f ms\n", ms);
  return 0;
}
