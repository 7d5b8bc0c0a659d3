// SPDX-License-Identifier: GPL-2.0-or-later
// The colour table (DAC) and the palette operations built on it: loads, fades, rotation.
#pragma once

#include <array>
#include <cstdint>

namespace nib {

// 256 entries of red, green, blue, each 0..63.
using Palette = std::array<std::uint8_t, 768>;

void setPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void readPalette(Palette& out);
void setPalette(const Palette& palette);
void fillPalette(Palette& out, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// One unit toward the target for every component of entries first..last, then a full load.
void stepPaletteToward(const Palette& target, std::uint8_t first, std::uint8_t last);
// 64 such steps, each followed by delayMs and the start of a retrace.
void fadePalette(const Palette& target, std::uint8_t first, std::uint8_t last,
                 std::uint8_t delayMs);
// 63 paced steps in which each component moves on the steps its period allows, then a load of the
// whole target.
void fadePaletteSmooth(const Palette& target, std::uint8_t first, std::uint8_t last,
                       std::uint8_t delayMs);
// Moves the colours of entries first..last one entry down (or up), the end one wrapping round.
void rotatePalette(std::uint8_t first, std::uint8_t last, bool down);

// The period of one component in fadePaletteSmooth: span / |difference|, halves rounding up;
// 0 when the component is already at its target.
std::uint8_t smoothFadePeriod(std::uint8_t span, int difference);

// The colour arithmetic of fadePaletteSmooth, without the pacing.
class SmoothFade {
 public:
  SmoothFade(const Palette& start, const Palette& target, std::uint8_t first, std::uint8_t last);
  // Step s, 1..63: each component of first..last whose period s does not divide moves one unit.
  void step(int s);
  const Palette& working() const { return working_; }

 private:
  Palette working_;
  const Palette& target_;
  std::array<std::uint8_t, 768> period_;
  int first_, last_;
};

}  // namespace nib
