// SPDX-License-Identifier: GPL-2.0-or-later
// nibblotgame: the game in its window, or a recorded run of it replayed.
#include <iostream>

#include "game/startup.h"
#include "host/cli/program_main.h"
#include "host/sdl/sdl_window.h"
#include "machine/dos_file.h"
#include "world/data_folder.h"

int main(int argc, char** argv) {
  nib::ignoreFileSizeSignal();
  // The closing band stays in the window until a key, as it stayed on the DOS screen.
  const nib::ProgramInfo game{"nibblotgame", nib::WindowTitle, nib::GameMain, nib::EndScreen::Keep,
                              nib::dataSetFiles()};
  return nib::programMain(game, std::vector<std::string>(argv + 1, argv + argc), std::cout,
                          std::cerr);
}
