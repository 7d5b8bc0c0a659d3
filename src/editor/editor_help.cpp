// SPDX-License-Identifier: GPL-2.0-or-later
// The help screen in the editor's own panels, colours and font.
#include "editor/editor_help.h"

#include <memory>

#include "editor/editor_draw.h"
#include "editor/editor_screen.h"
#include "editor/editor_text.h"
#include "machine/machine.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace nib {

void drawHelpScreen(std::span<const HelpLine> lines) {
  putPixelProc = plotPlanar;
  const std::uint8_t ink = editorInk, paper = editorPaper, fill = fillColour;
  clearPlanar(ColourBackground);
  fillColour = 23;
  drawPanel(10, 8, 630, HelpBottom, 0);
  fillColour = ColourBackground;
  drawPanel(HelpKeysLeft - 6, 14, HelpRight, 36, 1);
  editorPaper = ColourBackground;
  editorInk = ColourNameText;
  drawEditorText(HelpKeysLeft, 16, "Nibblot 2 level editor: the keys");
  editorPaper = 23;
  std::uint16_t y = HelpFirstLineTop;
  for (const HelpLine& line : lines) {
    editorInk = ColourLabelOn;
    drawEditorText(HelpKeysLeft, y, line.keys);
    editorInk = ColourText;
    drawEditorText(HelpWhatLeft, y, line.what);
    y = static_cast<std::uint16_t>(y + HelpLineHeight);
  }
  editorInk = ColourNameText;
  drawEditorText(HelpKeysLeft, static_cast<std::uint16_t>(y + 4),
                 "Alt+Enter: full screen and back.   Any key: back to the editor.");
  editorInk = ink;
  editorPaper = paper;
  fillColour = fill;
}

void showHelp(std::span<const HelpLine> lines) {
  // The whole frame is kept rather than redrawn, so that what the editor showed (a message, the
  // cursor's blink phase) comes back as it was.
  const auto saved = std::make_unique<decltype(Display::planes)>(machine().display.planes);
  drawHelpScreen(lines);
  biosReadKey();
  machine().display.planes = *saved;
}

}  // namespace nib
