// SPDX-License-Identifier: GPL-2.0-or-later
// What the editor edits with: the cursor, the two modes, the shown level, the current tile, the
// file name and the one-maze clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "level/maze.h"

namespace nib {

// What the editor waits for: commands, a text field's typing, or the game's keys of a preview or
// test play; for a host whose controls change with it.
enum class EditorActivity : std::uint8_t { Commands, TextField, Away };

struct EditorState {
  std::int16_t cursorX = 1;  // 1..32: maze column cursorX - 1
  std::int16_t cursorY = 1;  // 1..20: maze row cursorY - 1
  bool drawMode = false;     // every cursor move also places currentTile
  bool userMode = false;     // cells shown as the game's pictures instead of symbols
  std::uint8_t currentLevel = 0;
  std::uint16_t currentTile = 0;  // 0..9 when chosen by key; any code when picked with Tab
  std::string fileName;           // at most 20 characters, as typed
  MazeGrid clipboard;
  std::uint16_t lastKey = 0;  // the BIOS key code of this pass, 0 when none was waiting
  std::string message;        // a failed save or load, shown until the next key
  EditorActivity activity = EditorActivity::Commands;

  LevelRecord& level() const { return theLevelSet()[currentLevel]; }
  TileCode& cellUnderCursor() const { return level().maze.at(cursorX - 1, cursorY - 1); }
};

}  // namespace nib
