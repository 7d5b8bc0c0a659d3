// SPDX-License-Identifier: GPL-2.0-or-later
// Leaving the editor screen for the game's 320 x 200 mode: the preview of the current level as
// the game draws it, and one test play of it with the game's own level, Nibblot and Mousnters.
#pragma once

#include <memory>

#include "editor/editor_state.h"
#include "world/level.h"

namespace nib {

// Shows the current level's maze until a key is pressed, then redraws the editor.
void previewLevel(const EditorState& state);
// Plays the current level once, until the run ends; the maze comes back as it was.
void testPlay(const EditorState& state);

// The test play's level on `record`'s own maze: scanned and drawn, Nibblot listed first, then the
// Normal, Chase and Hunt Mousnters the counts ask for, as many as the list holds after Nibblot
// (eight); none is made beyond that, since each construction draws random numbers.
std::unique_ptr<Level> buildTestLevel(LevelRecord& record);

}  // namespace nib
