// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's command loop: BIOS key codes matched against the two key tables, each command
// with exactly its redraws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_help.h"
#include "editor/editor_state.h"

namespace nib {

// BIOS key codes the loop acts on beyond the tables.
constexpr std::uint16_t KeyCodeNone = 0x0000;
constexpr std::uint16_t KeyCodeAltX = 0x2D00;

// Clears the level set, starts a fresh state and redraws, then runs commands until Alt-X or the
// window is closed. Returns the state as it was at the end.
EditorState runEditor();
// The state of the editor runEditor runs now, for a host that shows it; null when none runs.
const EditorState* runningEditorState();
void resetEditorCommandsState();

// The command lastKey selects, with its redraws. With no key it blinks the cursor and waits in
// the backend for a key or the next blink change.
void carryOutCommand(EditorState& state);

// A count field's text as a byte: blanks, an optional sign, then decimal digits or "$" and hex
// digits, stored as the low 8 bits; empty text or anything else gives 0.
std::uint8_t countFromText(std::string_view text);

// What a BIOS key code selects: a number equal for keys that do the same, -1 for none.
int commandOfKey(std::uint16_t key);

// A key of the tables as the help screen and the guide name it, and what it selects.
struct EditorKey {
  std::string_view name;
  int command;  // as commandOfKey gives it for the key's code
};
// Every named key of the tables, in their order; T and V come twice, with and without Shift.
std::vector<EditorKey> editorKeys();

// The help screen's lines, named from the tables so that the help cannot drift from them.
std::vector<HelpLine> editorHelpLines();

}  // namespace nib
