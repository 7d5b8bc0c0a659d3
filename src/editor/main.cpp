// leveledit: the level editor in its window.
#include "editor/editor_main.h"
#include "host/sdl/sdl_window.h"
#include "machine/dos_file.h"

int main() {
  nib::ignoreFileSizeSignal();
  return nib::runInWindow(nib::EditorWindowTitle, nib::EditorMain);
}
