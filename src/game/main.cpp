// nibblotgame: the game in its window.
#include "game/startup.h"
#include "platform/sdl/sdl_window.h"

int main() {
  return nib::runInWindow(nib::WindowTitle, nib::GameMain);
}
