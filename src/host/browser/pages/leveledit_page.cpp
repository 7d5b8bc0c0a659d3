// SPDX-License-Identifier: GPL-2.0-or-later
// leveledit.html: the level editor in the page.
#include "editor/editor_main.h"
#include "host/browser/browser_page.h"
#include "world/data_folder.h"

int main(int argc, char** argv) {
  const nib::PageProgram editor{"leveledit", nib::EditorMain, nib::EndScreen::KeepOnError,
                                nib::dataSetFiles()};
  return nib::runInPage(editor, std::vector<std::string>(argv + 1, argv + argc));
}
