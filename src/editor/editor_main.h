// The level editor's main routine.
#pragma once

namespace nib {

// Runs the editor on the active machine; returns the exit code.
int EditorMain();

}  // namespace nib
