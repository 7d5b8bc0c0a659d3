// nibblotgame: the game in its window.
#include "game/startup.h"
#include "platform/dos_file.h"
#include "platform/sdl/sdl_window.h"

int main() {
  nib::ignoreFileSizeSignal();
  return nib::runInWindow(nib::WindowTitle, nib::GameMain);
}
