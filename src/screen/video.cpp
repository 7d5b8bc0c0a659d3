// Frame, text and retrace services on the machine's display model.
#include "screen/video.h"

#include "machine/machine.h"

namespace nib {

// Callers that draw through these pointers follow the display mode, because the BIOS routines look
// it up on each call.
PutPixelProc putPixelProc = biosPutPixel;
GetPixelProc getPixelProc = biosGetPixel;

void resetPixelProcs() {
  putPixelProc = biosPutPixel;
  getPixelProc = biosGetPixel;
}

// A mode number other than these two leaves the display as it is.
void setBiosVideoMode(std::uint8_t mode) {
  Display& d = machine().display;
  if (mode == BiosModeGraphics) {
    d.setMode(VideoMode::Graphics);
  } else if (mode == BiosModeText) {
    d.setMode(VideoMode::Text);
  }
}

// Writes to the frame without looking at the mode; biosPutPixel makes that check before coming
// here.
void putPixel13(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  if (x < FrameWidth && y < FrameHeight) machine().display.frame[y * FrameWidth + x] = colour;
}

void clearScreen13(std::uint8_t colour) {
  machine().display.frame.fill(colour);
}

void biosPutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  Display& d = machine().display;
  if (d.mode == VideoMode::Graphics) {
    putPixel13(x, y, colour);
  } else if (d.mode == VideoMode::Planar && x < PlanarWidth && y < PlanarHeight) {
    // Four neighbouring pixels share one offset, one in each plane, and a row takes 160 bytes per
    // plane. Pixel (13, 2) goes to plane 1 at 320 + 3 = 323.
    d.planes[x & 3][160 * y + (x >> 2)] = colour;
  }
}

std::uint8_t biosGetPixel(std::uint16_t x, std::uint16_t y) {
  const Display& d = machine().display;
  if (d.mode == VideoMode::Graphics && x < FrameWidth && y < FrameHeight) {
    return d.frame[y * FrameWidth + x];
  }
  if (d.mode == VideoMode::Planar && x < PlanarWidth && y < PlanarHeight) {
    return d.planarPixel(x, y);
  }
  return 0;
}

void waitRetraceStart() {
  Machine& m = machine();
  // The + 1 always picks a later retrace, so a call made during a retrace waits for the following
  // one and a loop gets one pass per retrace at most.
  m.sleepUntil(retraceStart(retraceIndex(m.now()) + 1));
}

void waitRetraceEnd() {
  Machine& m = machine();
  const std::uint64_t t = m.now();
  const std::uint64_t start = retraceStart(retraceIndex(t));
  // Sleeps only for what is left of the current retrace; outside one it returns at once, so this
  // call alone does not pace a loop. The unsigned subtraction relies on start not being later than
  // t.
  if (t - start < RetraceLengthMicros) m.sleepUntil(start + RetraceLengthMicros);
}

void writeTextCell(std::uint16_t column, std::uint16_t row, std::uint8_t character,
                   std::uint8_t attribute) {
  if (column >= TextColumns || row >= TextRows) return;
  auto& text = machine().display.text;
  // Each cell is a character byte followed by its attribute, so column 10 of row 2 starts at 320 +
  // 20 = 340.
  const int at = row * TextColumns * 2 + column * 2;
  text[at] = character;
  text[at + 1] = attribute;
}

void clearTextScreen(std::uint8_t character, std::uint8_t attribute) {
  auto& text = machine().display.text;
  for (int i = 0; i < TextBytes; i += 2) {
    text[i] = character;
    text[i + 1] = attribute;
  }
}

void setCursorShape(std::uint8_t top, std::uint8_t bottom) {
  Display& d = machine().display;
  d.cursorTop = top;
  d.cursorBottom = bottom;
}

void setCursorPosition(std::uint8_t column, std::uint8_t row) {
  Display& d = machine().display;
  d.cursorColumn = column;
  d.cursorRow = row;
}

}  // namespace nib
