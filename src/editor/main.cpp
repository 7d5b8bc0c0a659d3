// leveledit: the level editor in its window.
#include "editor/editor_main.h"
#include "platform/sdl/sdl_window.h"

int main() {
  return nib::runInWindow(nib::EditorWindowTitle, nib::EditorMain);
}
