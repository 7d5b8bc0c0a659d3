// SPDX-License-Identifier: GPL-2.0-or-later
// leveledit.html: the level editor in the page.
#include "editor/editor_main.h"
#include "host/browser/browser_page.h"

int main() {
  return nib::runInPage(nib::EditorMain, nib::EndScreen::KeepOnError);
}
