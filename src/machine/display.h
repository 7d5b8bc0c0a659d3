// SPDX-License-Identifier: GPL-2.0-or-later
// The display model: what the VGA held. Screen services write it; the backend presents it.
#pragma once

#include <array>
#include <cstdint>

namespace nib {

enum class VideoMode : std::uint8_t {
  Text,      // 80 x 25 colour text (BIOS mode 3)
  Graphics,  // 320 x 200, 256 colours, one byte per pixel (BIOS mode 13h)
  Planar,    // 640 x 400, 256 colours, four planes (the editor's mode)
};

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 200;
constexpr int FrameSize = FrameWidth * FrameHeight;
constexpr int PlanarWidth = 640;
constexpr int PlanarHeight = 400;
constexpr int PlaneSize = 65536;  // one 64 KB window per plane; 64,000 bytes of it are shown
constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int TextBytes = TextColumns * TextRows * 2;
constexpr int DacEntries = 256;

using DacTable = std::array<std::uint8_t, DacEntries * 3>;  // 6-bit red, green, blue per entry

struct Display {
  VideoMode mode = VideoMode::Text;
  std::array<std::uint8_t, FrameSize> frame{};                  // pixel (x, y) at y * 320 + x
  std::array<std::array<std::uint8_t, PlaneSize>, 4> planes{};  // (x, y): plane x % 4, 160y + x/4
  std::array<std::uint8_t, TextBytes> text{};                   // character, attribute pairs
  DacTable dac{};
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t cursorTop = 6;  // bit 5 set hides the cursor
  std::uint8_t cursorBottom = 7;

  Display();

  // What a BIOS mode set does: clears that mode's memory, loads the default colours, resets the
  // cursor.
  void setMode(VideoMode newMode);

  std::uint8_t planarPixel(int x, int y) const { return planes[x & 3][160 * y + (x >> 2)]; }
};

// The VGA's default 256-colour table.
const DacTable& defaultDac();

// 6-bit DAC component to 8-bit colour, the one rule used wherever a DAC value is shown.
// FNV-1a hash of what a display shows in its mode (the mode's memory, the DAC, the cursor).
std::uint64_t hashShownDisplay(const Display& display);

constexpr std::uint8_t dacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

}  // namespace nib
