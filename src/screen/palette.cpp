// Palette loads, fades and rotation on the DAC of the display model.
#include "screen/palette.h"

#include <cstdlib>

#include "machine/machine.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace nib {

namespace {

// The DAC keeps six bits of each component.
constexpr std::uint8_t DacMask = 0x3F;

// A gap of d closes in d calls and a value at its target stays there, so repeated steps cannot
// overshoot.
void moveToward(std::uint8_t& value, std::uint8_t target) {
  if (value > target) {
    --value;
  } else if (value < target) {
    ++value;
  }
}

}  // namespace

void setPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  auto& dac = machine().display.dac;
  // The mask wraps rather than clamps: 64 is stored as 0, not 63.
  dac[3 * index] = red & DacMask;
  dac[3 * index + 1] = green & DacMask;
  dac[3 * index + 2] = blue & DacMask;
}

void readPalette(Palette& out) {
  out = machine().display.dac;
}

void setPalette(const Palette& palette) {
  auto& dac = machine().display.dac;
  for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = palette[i] & DacMask;
}

void fillPalette(Palette& out, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  for (std::size_t i = 0; i < out.size(); i += 3) {
    out[i] = red;
    out[i + 1] = green;
    out[i + 2] = blue;
  }
}

void stepPaletteToward(const Palette& target, std::uint8_t first, std::uint8_t last) {
  Palette working;
  readPalette(working);
  // The bound is an int, so last = 255 gives 768 and the final entry is included. With first >
  // last nothing moves.
  for (int k = 3 * first; k < 3 * (last + 1); ++k) moveToward(working[k], target[k]);
  setPalette(working);
}

void fadePalette(const Palette& target, std::uint8_t first, std::uint8_t last,
                 std::uint8_t delayMs) {
  // Six-bit components differ by at most 63, so 64 steps are enough. Each step rereads the DAC, so
  // a palette change made during the wait is built upon, not overwritten.
  for (int step = 0; step < 64; ++step) {
    stepPaletteToward(target, first, last);
    delay(delayMs);
    waitRetraceStart();
  }
}

std::uint8_t smoothFadePeriod(std::uint8_t span, int difference) {
  if (difference == 0) return 0;
  const int d = std::abs(difference);
  // Adding d before dividing by 2 * d rounds to nearest: span 10 and difference 4 give 24 / 8 = 3.
  return static_cast<std::uint8_t>((2 * span + d) / (2 * d));
}

// The target is held by reference and must outlive the object; the start colours are copied.
SmoothFade::SmoothFade(const Palette& start, const Palette& target, std::uint8_t first,
                       std::uint8_t last)
    : working_(start), target_(target), first_(first), last_(last) {
  // The span wraps like the byte it was: first > last gives (last - first) mod 256.
  const auto span = static_cast<std::uint8_t>(last - first);
  for (std::size_t k = 0; k < period_.size(); ++k) {
    period_[k] = smoothFadePeriod(span, int{target[k]} - int{start[k]});
  }
}

void SmoothFade::step(int s) {
  for (int k = 3 * first_; k < 3 * (last_ + 1); ++k) {
    // s must not be 0. Period 4 holds still at steps 1, 2 and 4 and moves at the other 60; step 1
    // divides every period, so it moves nothing.
    if (period_[k] != 0 && period_[k] % s != 0) moveToward(working_[k], target_[k]);
  }
}

void fadePaletteSmooth(const Palette& target, std::uint8_t first, std::uint8_t last,
                       std::uint8_t delayMs) {
  Palette start;
  readPalette(start);
  SmoothFade fade(start, target, first, last);
  for (int s = 1; s <= 63; ++s) {
    fade.step(s);
    delay(delayMs);
    waitRetraceEnd();
    setPalette(fade.working());
  }
  // The steps can end short of the target, and a period of 0 never moves, so this load closes the
  // gaps. It also sets the entries outside first..last.
  delay(delayMs);
  waitRetraceEnd();
  setPalette(target);
}

void rotatePalette(std::uint8_t first, std::uint8_t last, bool down) {
  // The snapshot keeps colours that the loads overwrite. Rotating 4..6 down gives 4 the old 5, 5
  // the old 6 and 6 the old 4.
  Palette old;
  readPalette(old);
  auto load = [&old](int entry, int from) {
    setPaletteEntry(static_cast<std::uint8_t>(entry), old[3 * from], old[3 * from + 1],
                    old[3 * from + 2]);
  };
  if (down) {
    for (int i = first; i < last; ++i) load(i, i + 1);
    load(last, first);
  } else {
    for (int i = first + 1; i <= last; ++i) load(i, i - 1);
    load(first, last);
  }
}

}  // namespace nib
