// The game's start-up screen. The level sequence is not built yet: the program shows the title
// bar, waits for a key and ends.
#include "game/startup.h"

#include "game/write_line.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace nib {

int GameMain() {
  waitRetraceStart();
  setBiosVideoMode(BiosModeText);
  setCursorShape(32, 32);
  setCursorPosition(0, 15);
  WriteLine(0, 0, " Nibblot 2 - Maze Madness system operation.", 0x1F);
  WriteLine(0, 12, "Press any key . . .", 0x07);
  biosReadKey();
  return 0;
}

}  // namespace nib
