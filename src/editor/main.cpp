// SPDX-License-Identifier: GPL-2.0-or-later
// leveledit: the level editor in its window, or a recorded run of it replayed.
#include <iostream>

#include "editor/editor_main.h"
#include "host/cli/program_main.h"
#include "machine/dos_file.h"
#include "world/data_folder.h"

int main(int argc, char** argv) {
  nib::ignoreFileSizeSignal();
  const nib::ProgramInfo editor{"leveledit", nib::EditorWindowTitle, nib::EditorMain,
                                nib::EndScreen::KeepOnError, nib::dataSetFiles()};
  return nib::programMain(editor, std::vector<std::string>(argv + 1, argv + argc), std::cout,
                          std::cerr);
}
