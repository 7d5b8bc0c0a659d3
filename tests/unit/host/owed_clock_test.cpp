// SPDX-License-Identifier: GPL-2.0-or-later
// The program's clock over a host whose waits end late: the lateness is repaid, a wait is
// never asked for more than is left, and time passing between two readings cannot wrap it.
#include "host/owed_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace nib {
namespace {

// A host whose clock moves on `perRead` microseconds each time it is read (the thread losing
// the processor between two readings), and whose waits last at least `minWait` (a browser's
// timer clamp) plus `late`.
struct Host {
  std::uint64_t real = 1000000;
  std::uint64_t perRead = 0;
  std::uint64_t minWait = 0;
  std::uint64_t late = 0;
  std::vector<std::uint64_t> asked;
  OwedClock clock{[this] {
    const std::uint64_t t = real;
    real += perRead;
    return t;
  }};

  void sleepUntil(std::uint64_t time) {
    clock.sleepUntil(
        time,
        [this](std::uint64_t micros) {
          asked.push_back(micros);
          real += (micros > minWait ? micros : minWait) + late;
        },
        [] {});
  }
};

TEST(OwedClock, AWaitIsNeverAskedForMoreThanIsLeft) {
  // However the clock moves between readings, a deadline this close needs at most its gap.
  for (std::uint64_t perRead : {0, 1, 99, 100, 250, 499, 500, 501, 1000}) {
    for (std::uint64_t gap : {1, 100, 500, 1000}) {
      Host host;
      host.perRead = perRead;
      const std::uint64_t time = host.clock.now() + gap;
      host.sleepUntil(time);
      for (std::uint64_t micros : host.asked) {
        EXPECT_LE(micros, gap) << "clock moving " << perRead << " us a reading, gap " << gap;
      }
      EXPECT_GE(host.real, time);
    }
  }
}

TEST(OwedClock, LateWakesAreRepaidByTheWaitsThatFollow) {
  Host host;
  host.minWait = 4000;  // each 1 ms wait takes 4 ms
  const std::uint64_t start = host.clock.now();
  std::uint64_t previous = start;
  for (int tick = 1; tick <= 1000; ++tick) {
    const std::uint64_t due = start + static_cast<std::uint64_t>(tick) * 1000;
    host.sleepUntil(due);
    const std::uint64_t t = host.clock.now();
    ASSERT_EQ(t, due) << "tick " << tick << ": the program's clock stands at the deadline";
    ASSERT_GE(t, previous);
    previous = t;
  }
  // One real wait in four: the three ticks after a late wake run at once.
  EXPECT_EQ(host.asked.size(), 250u);
  EXPECT_EQ(host.real - start, 1000000u);
  EXPECT_EQ(host.clock.owed(), 0u);
}

// A host that wakes the same 300 us late every time: each wait is shortened by what the one
// before owed, so the debt stays that one lateness instead of piling up.
TEST(OwedClock, ASteadyLatenessIsOwedOnceAndDoesNotPileUp) {
  Host host;
  host.late = 300;
  const std::uint64_t start = host.clock.now();
  for (std::uint64_t tick = 1; tick <= 100; ++tick) {
    const std::uint64_t due = start + tick * 1000;
    host.sleepUntil(due);
    ASSERT_EQ(host.clock.owed(), 300u) << "tick " << tick;
    ASSERT_EQ(host.clock.now(), due) << "tick " << tick;
  }
  EXPECT_EQ(host.real - start, 100u * 1000 + 300);
  ASSERT_EQ(host.asked.size(), 100u);
  EXPECT_EQ(host.asked[0], 1000u);
  EXPECT_EQ(host.asked[99], 700u);
}

TEST(OwedClock, OwingTooMuchStartsAfresh) {
  struct Case {
    std::uint64_t late, owed;
  } cases[] = {
      {OwedClock::MaxOwed - 1, OwedClock::MaxOwed - 1},
      {OwedClock::MaxOwed, OwedClock::MaxOwed},
      {OwedClock::MaxOwed + 1, 0},
      {5000000, 0},
      // A tab held back 50 ms catches up; one held back 150 ms starts afresh.
      {50000, 50000},
      {150000, 0},
  };
  for (const Case& c : cases) {
    Host host;
    host.late = c.late;
    const std::uint64_t due = host.clock.now() + 1000;
    host.sleepUntil(due);
    EXPECT_EQ(host.clock.owed(), c.owed) << "late by " << c.late;
    EXPECT_EQ(host.clock.now(), c.owed != 0 ? due : host.real) << "late by " << c.late;
  }
}

TEST(OwedClock, AKeyWaitForgivesWhatIsOwed) {
  Host host;
  host.late = 3000;
  host.sleepUntil(host.clock.now() + 1000);
  ASSERT_EQ(host.clock.owed(), 3000u);
  host.clock.forgive();
  EXPECT_EQ(host.clock.owed(), 0u);
  EXPECT_EQ(host.clock.now(), host.real);
  EXPECT_EQ(host.clock.until(host.real + 700), 700u);
  EXPECT_EQ(host.clock.until(host.real - 1), 0u);
}

}  // namespace
}  // namespace nib
