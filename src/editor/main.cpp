// SPDX-License-Identifier: GPL-2.0-or-later
// leveledit: the level editor in its window.
#include "editor/editor_main.h"
#include "platform/dos_file.h"
#include "platform/sdl/sdl_window.h"

int main() {
  nib::ignoreFileSizeSignal();
  return nib::runInWindow(nib::EditorWindowTitle, nib::EditorMain);
}
