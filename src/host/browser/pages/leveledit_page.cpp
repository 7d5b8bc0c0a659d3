// SPDX-License-Identifier: GPL-2.0-or-later
// leveledit.html: the level editor in the page, what its touch controls read of the editor, and
// the link its Share makes.
#include <emscripten.h>

#include <string>

#include "editor/editor_commands.h"
#include "editor/editor_main.h"
#include "editor/editor_screen.h"
#include "host/browser/browser_backend.h"
#include "host/browser/browser_page.h"
#include "host/frame_render.h"
#include "host/picture_layout.h"
#include "level/level_link.h"
#include "level/maze.h"
#include "machine/machine.h"
#include "world/data_folder.h"

extern "C" {

// The editor as the touch controls need it, into out[0..5]: the cursor's column and row (1..32,
// 1..20), draw mode (0 or 1), the current tile, what the editor waits for (0 no editor runs, 1
// commands, 2 a text field's typing, 3 a preview or test play's keys), and the keys sent but not
// yet read (scan bytes in flight plus words in the BIOS buffer), so that the page can pace its
// runs of keys within the buffer.
EMSCRIPTEN_KEEPALIVE void nibEditorCursor(int* out) {
  const nib::EditorState* s = nib::runningEditorState();
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  nib::Machine* m = nib::activeMachine();
  for (int i = 0; i < 6; ++i) out[i] = 0;
  if (!s || !backend || !m) return;
  out[0] = s->cursorX;
  out[1] = s->cursorY;
  out[2] = s->drawMode ? 1 : 0;
  out[3] = s->currentTile;
  out[4] = 1 + static_cast<int>(s->activity);
  const int ring = static_cast<int>(m->bios.ring.size());
  const int words = ((m->bios.tail1C - m->bios.head1A) / 2 + ring) % ring;
  out[5] = static_cast<int>(backend->keyBytesWaiting()) + words;
}

// The maze cell at the canvas pixel (x, y) of a w x h canvas, as row * 32 + column; -1 off the
// maze. The picture lies in the canvas as the scaler puts it there.
EMSCRIPTEN_KEEPALIVE int nibEditorCellAt(int x, int y, int w, int h) {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend || w <= 0 || h <= 0) return -1;
  const nib::VideoMode mode = backend->shown().mode;
  const int srcW = nib::shownWidth(mode), srcH = nib::shownHeight(mode);
  const nib::PictureLayout p = nib::layoutPicture(w, h, srcW, srcH);
  if (x < p.x || y < p.y || x >= p.x + p.w || y >= p.y + p.h) return -1;
  const int px = (x - p.x) * srcW / p.w, py = (y - p.y) * srcH / p.h;
  const int pitch = nib::cellLeft(1) - nib::cellLeft(0);
  if (px < nib::cellLeft(0) || py < nib::cellTop(0)) return -1;
  const int c = (px - nib::cellLeft(0)) / pitch, r = (py - nib::cellTop(0)) / pitch;
  if (c >= nib::MazeColumns || r >= nib::MazeRows) return -1;
  return r * nib::MazeColumns + c;
}
}

namespace {
std::string shareAnswer;
}  // namespace

// The link (the address after '#') of the level the editor shows, or of all ten levels with
// `whole`, as they are in its memory, unsaved edits and all; empty while the editor does not run.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nibShareLink(int whole) {
  const nib::EditorState* editor = nib::runningEditorState();
  if (!editor) {
    shareAnswer.clear();
  } else {
    shareAnswer = whole ? nib::levelSetLink(nib::theLevelSet()) : nib::levelLink(editor->level());
  }
  return shareAnswer.c_str();
}

int main(int argc, char** argv) {
  const nib::PageProgram editor{"leveledit", nib::EditorMain, nib::EndScreen::KeepOnError,
                                nib::dataSetFiles()};
  return nib::runInPage(editor, std::vector<std::string>(argv + 1, argv + argc));
}
