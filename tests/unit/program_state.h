// SPDX-License-Identifier: GPL-2.0-or-later
// The one reset of program-wide state: every module's own reset, for the core, both programs
// and the key table. Every fixture makes it before and after its test, so that no test sees
// what another left behind.
#pragma once

#include <gtest/gtest.h>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/editor_text.h"
#include "game/game_state.h"
#include "host/key_table.h"
#include "world/core_state.h"

namespace nib {

inline void resetProgramState() {
  resetCoreState();
  resetGameState();
  resetEditorCommandsState();
  resetEditorDrawState();
  resetEditorFont();
  resetKeyTableState();
}

class ProgramStateTest : public ::testing::Test {
 protected:
  ProgramStateTest() { resetProgramState(); }
  ~ProgramStateTest() override { resetProgramState(); }
};

}  // namespace nib
