// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor program: start-up, the command loop, shut-down.
#pragma once

namespace nib {

// The editor's window title.
inline constexpr const char* EditorWindowTitle = "Nibblot 2 level editor";
// The file the captured font is written to at start-up; it must exist.
inline constexpr const char* EditorFontFile = "dos.fnt";

// Runs the editor on the active machine, in the directory of the data files; returns the exit
// code. A missing world file or "dos.fnt" stops it with a run-time error, in text mode.
int EditorMain();

}  // namespace nib
