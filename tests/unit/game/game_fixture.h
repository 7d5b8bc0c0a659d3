// The whole game on the headless machine, run in a copy of the data set with every program-wide
// state of the game and its services back at its start.
#pragma once

#include <filesystem>

#include "game/game_state.h"
#include "level/maze.h"
#include "machine/heap_model.h"
#include "scratch_dir.h"
#include "screen/font.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/bonus.h"
#include "world/distance_map.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

// The current directory is a copy of the data set for the test, removed afterwards.
class GameDataTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    for (const auto& e : std::filesystem::directory_iterator(NIB_DATA_DIR)) {
      if (e.is_regular_file()) std::filesystem::copy_file(e.path(), dir / e.path().filename());
    }
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    ScratchDirTest::TearDown();
  }

  std::filesystem::path previous;
};

}  // namespace nib
