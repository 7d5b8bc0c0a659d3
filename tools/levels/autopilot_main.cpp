// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot-autopilot FILE [TICKS [SEED]]: plays every level of a level file headless and prints,
// per level, whether the autopilot cleared it, the ticks it took and how often it was caught.
#include <iostream>
#include <string>
#include <vector>

#include "levels/autopilot.h"

int main(int argc, char** argv) {
  return nib::levels::runAutopilot(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr);
}
