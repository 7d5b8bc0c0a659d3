// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot.html: the game in the page.
#include <emscripten.h>

#include "game/startup.h"
#include "host/browser/browser_page.h"
#include "world/data_folder.h"
#include "world/level.h"

// The game's ticks run so far, for the page's figures.
extern "C" EMSCRIPTEN_KEEPALIVE double nibTicksRun() {
  return static_cast<double>(nib::TicksRun());
}

int main(int argc, char** argv) {
  // The closing band stays until a key, as it stayed on the DOS screen.
  const nib::PageProgram game{"nibblotgame", nib::GameMain, nib::EndScreen::Keep,
                              nib::dataSetFiles()};
  return nib::runInPage(game, std::vector<std::string>(argv + 1, argv + argc));
}
