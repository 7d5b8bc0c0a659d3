// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/owed_clock.h"

namespace nib {

std::uint64_t OwedClock::until(std::uint64_t time) const {
  const std::uint64_t t = now();
  return t < time ? time - t : 0;
}

void OwedClock::sleepUntil(std::uint64_t time, const std::function<void(std::uint64_t)>& wait,
                           const std::function<void()>& afterWait) {
  const std::uint64_t left = until(time);
  if (left == 0) return;
  if (owed_ >= left) {
    owed_ -= left;
    return;
  }
  // What is owed is repaid by waiting that much less: the clock is the real one again.
  owed_ = 0;
  for (std::uint64_t rest = until(time); rest != 0; rest = until(time)) {
    wait(rest);
    afterWait();
  }
  const std::uint64_t late = realNow_() - time;
  owed_ = late <= MaxOwed ? late : 0;
}

}  // namespace nib
