// The editor is not built yet: it says so on the text screen and waits for a key.
#include "editor/editor_main.h"

#include "screen/keyboard.h"
#include "screen/video.h"

namespace nib {

namespace {
void writeText(int column, int row, const char* text, std::uint8_t attribute) {
  for (; *text; ++text) writeTextCell(column++, row, static_cast<std::uint8_t>(*text), attribute);
}
}  // namespace

int EditorMain() {
  setBiosVideoMode(BiosModeText);
  setCursorShape(32, 32);
  writeText(0, 0, "Nibblot 2 level editor: not built yet. Press any key to leave.", 0x07);
  biosReadKey();
  return 0;
}

}  // namespace nib
