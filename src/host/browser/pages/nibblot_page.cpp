// nibblot.html: the game in the page.
#include "game/startup.h"
#include "host/browser/browser_page.h"

int main() {
  // The closing band stays until a key, as it stayed on the DOS screen.
  return nib::runInPage(nib::GameMain, nib::EndScreen::Keep);
}
