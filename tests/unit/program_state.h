// SPDX-License-Identifier: GPL-2.0-or-later
// The one reset of program-wide state: every module's own reset, for the core, both programs
// and, in the binary that holds the window tests, the SDL key translation. Every fixture makes
// it before and after its test, so that no test sees what another left behind.
#pragma once

#include <gtest/gtest.h>

#include "editor/editor_draw.h"
#include "editor/editor_text.h"
#include "game/game_state.h"
#include "world/core_state.h"
#if NIB_TESTS_WITH_SDL
#include "platform/sdl/sdl_keys.h"
#endif

namespace nib {

inline void resetProgramState() {
  resetCoreState();
  resetGameState();
  resetEditorDrawState();
  resetEditorFont();
#if NIB_TESTS_WITH_SDL
  resetSdlKeyState();
#endif
}

class ProgramStateTest : public ::testing::Test {
 protected:
  ProgramStateTest() { resetProgramState(); }
  ~ProgramStateTest() override { resetProgramState(); }
};

}  // namespace nib
