// SPDX-License-Identifier: GPL-2.0-or-later
// Rendering the shown frame to pixels; no device code, so tests can look at the pictures.
#include "host/frame_render.h"

#include <cstring>

#include "machine/vga_font.h"

namespace nib {

namespace {

// Eight dots come from the font and the ninth is added by the renderer, so 80 columns make 720
// pixels and 25 rows of 16 lines make 400.
constexpr int CellWidth = 9;
constexpr int CellHeight = 16;

std::uint32_t argb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// Bit 5 of the start line switches the cursor off, and a position outside the text grid hides it
// as well. Drawing, row keys and the blink period all ask here, so they agree on when a cursor
// counts.
bool cursorVisible(const ShownFrame& f) {
  return (f.cursorTop & 0x20) == 0 && f.cursorColumn < TextColumns && f.cursorRow < TextRows;
}

}  // namespace

void renderTextRows(const ShownFrame& f, std::uint64_t retraces, int firstRow, int lastRow,
                    std::vector<std::uint32_t>& out) {
  // Even phases show: blinking characters are visible for retraces 0 to 15 and hidden for 16 to
  // 31, while the cursor changes every 8. textRowKey and blinkPeriod rely on the same divisors, so
  // these must change together.
  const bool blinkOn = (retraces / 16) % 2 == 0;
  const bool cursorOn = (retraces / 8) % 2 == 0;
  // The BIOS maps the old 8-line cursor shapes onto the 16-line cell.
  int top = f.cursorTop & 0x1F, bottom = f.cursorBottom & 0x1F;
  if (top < 8 && bottom < 8) {
    top = top * 2 + 1;
    bottom = bottom * 2;
  }
  const int width = TextColumns * CellWidth;
  for (int row = firstRow; row < lastRow; ++row) {
    for (int column = 0; column < TextColumns; ++column) {
      const std::uint8_t ch = f.memory[(row * TextColumns + column) * 2];
      const std::uint8_t attr = f.memory[(row * TextColumns + column) * 2 + 1];
      // Attribute bit 7 means blink, which leaves three bits for the background: 0x9E is colour 14
      // on colour 1, blinking.
      const std::uint32_t paper = textColour((attr >> 4) & 7);
      std::uint32_t ink = textColour(attr & 15);
      // The hidden phase paints the glyph in the background colour. The cursor is drawn in ink
      // too, so on such a cell it disappears with the character.
      if ((attr & 0x80) && !blinkOn) ink = paper;
      const bool lineGraphics = ch >= 0xC0 && ch <= 0xDF;  // the 9th dot repeats the 8th
      const bool cursorHere =
          cursorOn && cursorVisible(f) && column == f.cursorColumn && row == f.cursorRow;
      for (int y = 0; y < CellHeight; ++y) {
        const std::uint8_t bits = VgaFont8x16[ch * 16 + y];
        std::uint32_t* p = &out[(row * CellHeight + y) * width + column * CellWidth];
        const bool solid = cursorHere && y >= top && y <= bottom;
        for (int x = 0; x < 8; ++x) p[x] = (solid || (bits & (0x80 >> x))) ? ink : paper;
        // Repeating the last font bit joins horizontal lines across cells; other characters get a
        // background gap here.
        p[8] = (solid || (lineGraphics && (bits & 1))) ? ink : paper;
      }
    }
  }
}

// The key holds the row's cells and then five bytes for blink and cursor, which stay zero when
// neither applies. Colours are left out because text is drawn from the default DAC, not the
// frame's.
TextRowKey textRowKey(const ShownFrame& f, std::uint64_t retraces, int row) {
  TextRowKey key{};
  const std::uint8_t* cells = f.memory.data() + row * TextColumns * 2;
  std::memcpy(key.data(), cells, TextColumns * 2);
  bool blinks = false;
  for (int column = 0; column < TextColumns; ++column)
    blinks = blinks || (cells[column * 2 + 1] & 0x80);
  std::uint8_t* tail = key.data() + TextColumns * 2;
  // Adding 1 keeps both phases apart from "no blinking": retrace 15 gives 1 and retrace 16 gives
  // 2. A row without blinking keeps its key as time passes.
  tail[0] = blinks ? static_cast<std::uint8_t>(1 + (retraces / 16) % 2) : 0;
  if (cursorVisible(f) && f.cursorRow == row) {
    tail[1] = static_cast<std::uint8_t>(1 + (retraces / 8) % 2);
    tail[2] = f.cursorColumn;
    // Masked as the renderer masks them, so bits that change no pixel don't change the key.
    tail[3] = f.cursorTop & 0x1F;
    tail[4] = f.cursorBottom & 0x1F;
  }
  return key;
}

namespace {
void renderText(const ShownFrame& f, std::uint64_t retraces, std::vector<std::uint32_t>& out) {
  renderTextRows(f, retraces, 0, TextRows, out);
}
}  // namespace

void captureShown(const Display& d, ShownFrame& out) {
  out.mode = d.mode;
  out.dac = d.dac;
  out.cursorColumn = d.cursorColumn;
  out.cursorRow = d.cursorRow;
  out.cursorTop = d.cursorTop;
  out.cursorBottom = d.cursorBottom;
  switch (d.mode) {
    case VideoMode::Text:
      out.memory.assign(d.text.begin(), d.text.end());
      break;
    case VideoMode::Graphics:
      out.memory.assign(d.frame.begin(), d.frame.end());
      break;
    case VideoMode::Planar:
      // The planes are flattened to one byte per pixel, so renderShown can treat both graphics
      // modes alike.
      out.memory.resize(PlanarWidth * PlanarHeight);
      for (int y = 0; y < PlanarHeight; ++y) {
        for (int x = 0; x < PlanarWidth; ++x) out.memory[y * PlanarWidth + x] = d.planarPixel(x, y);
      }
      break;
  }
}

// Compares against the display's own memory and copies only on a difference, so an unchanged
// picture costs no copying or flattening.
bool ShownSnapshot::update(const Display& d) {
  // The shown part of each mode's memory, in place.
  const std::uint8_t* parts[4] = {};
  std::size_t partSize = 0, partCount = 1;
  switch (d.mode) {
    case VideoMode::Text:
      parts[0] = d.text.data();
      partSize = d.text.size();
      break;
    case VideoMode::Graphics:
      parts[0] = d.frame.data();
      partSize = d.frame.size();
      break;
    case VideoMode::Planar:
      for (std::size_t i = 0; i < 4; ++i) parts[i] = d.planes[i].data();
      // Each plane holds every fourth pixel, so 640x400 takes 160 * 400 = 64000 bytes from each.
      partSize = PlanarWidth / 4 * PlanarHeight;
      partCount = 4;
      break;
  }
  const bool text = d.mode == VideoMode::Text;
  const std::uint8_t cursor[4] = {d.cursorColumn, d.cursorRow, d.cursorTop, d.cursorBottom};
  // The size is checked before the loop below compares, which keeps memcmp inside memory_. With
  // any_ still false, the first call reports a change.
  bool same = any_ && d.mode == mode_ && memory_.size() == partSize * partCount &&
              (text ? std::memcmp(cursor, cursor_, 4) == 0 : d.dac == dac_);
  for (std::size_t i = 0; same && i < partCount; ++i)
    same = std::memcmp(parts[i], memory_.data() + i * partSize, partSize) == 0;
  if (same) return false;
  any_ = true;
  mode_ = d.mode;
  memory_.resize(partSize * partCount);
  for (std::size_t i = 0; i < partCount; ++i)
    std::memcpy(memory_.data() + i * partSize, parts[i], partSize);
  dac_ = d.dac;
  std::memcpy(cursor_, cursor, 4);
  return true;
}

int shownWidth(VideoMode mode) {
  return mode == VideoMode::Text ? TextColumns * CellWidth
                                 : (mode == VideoMode::Graphics ? FrameWidth : PlanarWidth);
}

int shownHeight(VideoMode mode) {
  return mode == VideoMode::Text ? TextRows * CellHeight
                                 : (mode == VideoMode::Graphics ? FrameHeight : PlanarHeight);
}

std::uint32_t textColour(int index) {
  const auto& dac = defaultDac();
  return argb(dacTo8Bit(dac[3 * index]), dacTo8Bit(dac[3 * index + 1]),
              dacTo8Bit(dac[3 * index + 2]));
}

int blinkPeriod(const ShownFrame& f) {
  if (f.mode != VideoMode::Text) return 0;
  // The cursor is tested first because its 8-retrace phase also falls on every 16-retrace
  // character change.
  if (cursorVisible(f)) return 8;
  // Attributes are the odd bytes of the cells.
  for (std::size_t i = 1; i < f.memory.size(); i += 2) {
    if (f.memory[i] & 0x80) return 16;
  }
  return 0;
}

// A text frame must hold all its cells and a graphics frame one byte per pixel, as captureShown
// leaves them; sizes are not checked here.
void renderShown(const ShownFrame& f, std::uint64_t retraces, std::vector<std::uint32_t>& out) {
  out.resize(static_cast<std::size_t>(shownWidth(f.mode)) * shownHeight(f.mode));
  if (f.mode == VideoMode::Text) {
    renderText(f, retraces, out);
    return;
  }
  // The palette is converted once per frame, leaving one lookup per pixel.
  std::uint32_t colours[DacEntries];
  for (int i = 0; i < DacEntries; ++i) {
    colours[i] = argb(dacTo8Bit(f.dac[3 * i] & 63), dacTo8Bit(f.dac[3 * i + 1] & 63),
                      dacTo8Bit(f.dac[3 * i + 2] & 63));
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = colours[f.memory[i]];
}

}  // namespace nib
