// SPDX-License-Identifier: GPL-2.0-or-later
// The program's clock for a host whose waits end late, as a browser tab's timers do (clamped to
// a few milliseconds): a wait that ends late leaves the clock at its deadline with the lateness
// owed, and the waits that follow take it back at once, so that the ticks that fell due run
// without waiting again and the program keeps its pace.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace nib {

class OwedClock {
 public:
  // Owing more than this, the clock starts afresh rather than racing to catch up.
  static constexpr std::uint64_t MaxOwed = 100000;  // microseconds

  // `realNow` gives the host's clock in microseconds; it never goes back.
  explicit OwedClock(std::function<std::uint64_t()> realNow) : realNow_(std::move(realNow)) {}

  std::uint64_t now() const { return realNow_() - owed_; }
  std::uint64_t owed() const { return owed_; }

  // How long until `time` on this clock; 0 once it has come. One reading of the clock, so that
  // time passing between a comparison and a subtraction cannot make it wrap.
  std::uint64_t until(std::uint64_t time) const;

  // Until `time`: from what is owed if that covers it, else by `wait(micros)` (which may end
  // sooner or later than asked) as often as it takes, after each of which `afterWait` runs.
  void sleepUntil(std::uint64_t time, const std::function<void(std::uint64_t)>& wait,
                  const std::function<void()>& afterWait);

  // Nothing is owed to a program that waited for a key: its clock is the real one again.
  void forgive() { owed_ = 0; }

 private:
  std::function<std::uint64_t()> realNow_;
  std::uint64_t owed_ = 0;
};

}  // namespace nib
