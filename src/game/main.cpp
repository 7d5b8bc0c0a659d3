// nibblotgame: the game in its window.
#include "game/startup.h"
#include "host/sdl/sdl_window.h"
#include "machine/dos_file.h"

int main() {
  nib::ignoreFileSizeSignal();
  // The closing band stays in the window until a key, as it stayed on the DOS screen.
  return nib::runInWindow(nib::WindowTitle, nib::GameMain, nullptr, nib::EndScreen::Keep);
}
