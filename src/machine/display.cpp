// SPDX-License-Identifier: GPL-2.0-or-later
// The display model's mode sets and the VGA's default colour table.
#include "machine/display.h"

#include <cstring>

namespace nib {

namespace {

// Fills the entries in index order: 16 text colours, 16 greys, then 9 * 24 = 216 hues, which ends
// at entry 247. Components stay in the DAC's 6-bit range, 0..63.
DacTable makeDefaultDac() {
  DacTable dac{};
  auto set = [&dac](int i, int r, int g, int b) {
    dac[3 * i] = static_cast<std::uint8_t>(r);
    dac[3 * i + 1] = static_cast<std::uint8_t>(g);
    dac[3 * i + 2] = static_cast<std::uint8_t>(b);
  };
  // The 16 text colours.
  static constexpr std::uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) set(i, ega[i][0], ega[i][1], ega[i][2]);
  static constexpr std::uint8_t greys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                             28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) set(16 + i, greys[i], greys[i], greys[i]);
  // Nine rings of 24 hues: three brightnesses, each at three saturations.
  static constexpr std::uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Steps of the hue ring as (red, green, blue) level indices, starting at blue.
  static constexpr std::uint8_t ring[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  // The ring picks level indices 0..4 and the block supplies their values, so the hue order is the
  // same in each block. Block 3, hue 8 is entry 32 + 72 + 8 = 112: indices {4, 0, 0} give (28, 0,
  // 0), a darker red.
  for (int block = 0; block < 9; ++block) {
    for (int h = 0; h < 24; ++h) {
      const auto* l = levels[block];
      set(32 + 24 * block + h, l[ring[h][0]], l[ring[h][1]], l[ring[h][2]]);
    }
  }
  return dac;  // 248..255 stay black
}

}  // namespace

// Built on the first call and shared afterwards; the reference stays valid until the program
// exits.
const DacTable& defaultDac() {
  static const DacTable dac = makeDefaultDac();
  return dac;
}

// The member initialisers leave zero bytes and a black palette; the mode set replaces them with
// blanks and the default colours.
Display::Display() {
  setMode(VideoMode::Text);
}

// Palette changes are lost in every mode, but only the new mode's memory is cleared. Text still
// needed must be copied before Text is set again.
void Display::setMode(VideoMode newMode) {
  mode = newMode;
  dac = defaultDac();
  switch (newMode) {
    case VideoMode::Text:
      for (int i = 0; i < TextBytes; i += 2) {
        text[i] = ' ';
        text[i + 1] = 0x07;
      }
      cursorColumn = 0;
      cursorRow = 0;
      // Bit 5 is clear in 6, so a hidden cursor shows again.
      cursorTop = 6;
      cursorBottom = 7;
      break;
    case VideoMode::Graphics:
      frame.fill(0);
      break;
    case VideoMode::Planar:
      // Clears the whole 64 KB of each plane, including the bytes past the 64,000 shown.
      for (auto& plane : planes) plane.fill(0);
      break;
  }
}

std::uint64_t hashShownDisplay(const Display& d) {
  std::uint64_t h = 14695981039346656037ull;
  // Eight bytes a step: hashing every presented frame must stay cheap beside the game's ticks.
  auto mix = [&h](const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 1099511628211ull;
      h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  const std::uint8_t mode = static_cast<std::uint8_t>(d.mode);
  mix(&mode, 1);
  switch (d.mode) {
    case VideoMode::Text: {
      mix(d.text.data(), d.text.size());
      const std::uint8_t cursor[4] = {d.cursorColumn, d.cursorRow, d.cursorTop, d.cursorBottom};
      mix(cursor, 4);
      return h;  // text colours do not come from the DAC
    }
    case VideoMode::Graphics:
      mix(d.frame.data(), d.frame.size());
      break;
    case VideoMode::Planar:
      for (const auto& plane : d.planes) mix(plane.data(), FrameSize);
      break;
  }
  mix(d.dac.data(), d.dac.size());
  return h;
}

}  // namespace nib
