// SPDX-License-Identifier: GPL-2.0-or-later
// What the game's screens look like to an end-to-end test: predicates on screenshots of its
// window, for grabWhen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "x11_session.h"

namespace nib::e2e {

inline int red(std::uint32_t p) {
  return (p >> 16) & 255;
}
inline int green(std::uint32_t p) {
  return (p >> 8) & 255;
}
inline int blue(std::uint32_t p) {
  return p & 255;
}

// How many different colours a screenshot holds, up to a few hundred.
inline std::size_t colourCount(const Screenshot& s) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < s.pixels.size() && seen.size() < 300; i += 7)
    seen.insert(s.pixels[i]);
  return seen.size();
}

// The text screen's blue title bar reaches the right edge of row 0.
inline bool titleBarShown(const Screenshot& s) {
  return s.at(s.width - 20, textArea(s, 79, 0, 80, 1).y0) == 0x0000AA;
}
// The closing band's blue reaches the right edge of row 1.
inline bool closingBandShown(const Screenshot& s) {
  return s.at(s.width - 20, textArea(s, 79, 1, 80, 2).y0) == 0x0000AA;
}

// A predicate for grabWhen: the maze is up and has stopped brightening, so its fade-in is over
// and play reads the keys. The moving actors change the sum a little, hence the margin and the
// run of shots.
inline auto mazeFadedIn() {
  return [previous = std::int64_t{-1}, steady = 0](const Screenshot& s) mutable {
    if (colourCount(s) <= 12) {
      previous = -1;
      steady = 0;
      return false;
    }
    const Area middle = textArea(s, 8, 4, 72, 21);
    std::int64_t sum = 0;
    for (int y = middle.y0; y < middle.y1; ++y) {
      for (int x = middle.x0; x < middle.x1; ++x) {
        const std::uint32_t p = s.at(x, y);
        sum += red(p) + green(p) + blue(p);
      }
    }
    steady = previous >= 0 && sum <= previous + previous / 100 ? steady + 1 : 0;
    previous = sum;
    return steady >= 3;
  };
}

}  // namespace nib::e2e
