// SPDX-License-Identifier: GPL-2.0-or-later
// The delay keeps its pace on a machine that wakes it late: each wait is due a set time after the
// last one was due, a stall is made up within a bound, and waits for keys start the pace afresh.
#include "screen/timing.h"

#include <gtest/gtest.h>

#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "program_state.h"

namespace nib {
namespace {

// A headless clock that wakes every sleep `lateBy` late, and once (at the first sleep that
// starts at or after `stallAt`) a further `stallFor`: the program kept off the processor.
class LateBackend final : public HeadlessBackend {
 public:
  std::uint64_t lateBy = 0;
  std::uint64_t stallAt = UINT64_MAX;
  std::uint64_t stallFor = 0;
  std::uint64_t sleeps = 0;

  void sleepUntil(std::uint64_t time) override {
    ++sleeps;
    std::uint64_t wake = time + lateBy;
    if (now() >= stallAt) {
      wake += stallFor;
      stallAt = UINT64_MAX;
    }
    HeadlessBackend::sleepUntil(wake);
  }
  bool waitForInputUntil(std::uint64_t time) override {
    return HeadlessBackend::waitForInputUntil(time + lateBy);
  }
};

class TimingTest : public ProgramStateTest {
 protected:
  LateBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};

  // Runs `ticks` one-millisecond delays, as the level's loop does, and answers when each ended.
  std::vector<std::uint64_t> runTicks(int ticks) {
    std::vector<std::uint64_t> ends;
    for (int i = 0; i < ticks; ++i) {
      delay(1);
      ends.push_back(machine.now());
    }
    return ends;
  }
};

TEST_F(TimingTest, LateWakesDoNotAddUp) {
  backend.lateBy = 300;
  const std::vector<std::uint64_t> ends = runTicks(1000);
  // Each wake is late, but the next one is due from where this one was due.
  // (A sleep cut short at a retrace wakes late there, which may already be past the due time.)
  for (std::size_t i = 0; i < ends.size(); ++i) {
    EXPECT_GE(ends[i], (i + 1) * 1000) << i;
    EXPECT_LE(ends[i], (i + 1) * 1000 + 300) << i;
  }
}

TEST_F(TimingTest, AStallIsMadeUpWithinTheBoundAndStartsAfreshBeyondIt) {
  // The machine's clock counts its 1,000 ticks whatever happens; the host's says whether the
  // ticks missed in a stall ran at once (made up) or the pace started afresh after it.
  struct Case {
    std::uint64_t stall;
    std::uint64_t hostEnd;  // of 1000 ticks with the stall at the 100th
  };
  const Case cases[] = {
      {50000, 1000000},                      // the ticks missed run at once
      {CatchUpLimitMicros, 1000000},         // still made up
      {CatchUpLimitMicros + 1000, 1201000},  // the pace starts from the late wake
      {5000000, 6000000},                    // a suspend: no race afterwards
  };
  for (const Case& c : cases) {
    resetProgramState();
    LateBackend late;
    late.stallAt = 99000;
    late.stallFor = c.stall;
    Machine m(late);
    MachineScope active(m);
    std::uint64_t atOnce = 0;  // delays that returned without the host sleeping
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t sleeps = late.sleeps;
      delay(1);
      if (late.sleeps == sleeps) ++atOnce;
    }
    EXPECT_EQ(m.now(), 1000000u) << "stall " << c.stall;
    EXPECT_EQ(late.now(), c.hostEnd) << "stall " << c.stall;
    if (c.stall <= CatchUpLimitMicros) {
      EXPECT_EQ(atOnce, c.stall / 1000) << "stall " << c.stall;
    } else {
      EXPECT_EQ(atOnce, 0u) << "stall " << c.stall;
    }
  }
}

TEST_F(TimingTest, WaitsForKeysStartThePaceAfresh) {
  // A key wait, a key wait with a deadline that a key ends, and a BIOS pause inside a delay:
  // each lasts 50 ms, within the catch-up bound, and the delay after it still lasts its time.
  struct Case {
    const char* name;
    bool biosPause;  // the 50 ms are a BIOS pause that the delay's own wait runs into
    void (*wait)(Machine&);
  };
  const Case cases[] = {
      {"key wait", false, [](Machine& m) { m.waitForKeyBytes(); }},
      {"key wait with a deadline", false, [](Machine& m) { m.waitForKeyBytesUntil(1000000); }},
      {"BIOS pause", true, [](Machine&) { delay(1); }},
  };
  for (const Case& c : cases) {
    resetProgramState();
    HeadlessBackend keys;
    Machine m(keys);
    MachineScope active(m);
    delay(1);
    if (c.biosPause) keys.scheduleBytes(1500, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    keys.scheduleBytes(51000, {0x1E});
    c.wait(m);
    ASSERT_GE(m.now(), 51000u) << c.name;
    const std::uint64_t after = m.now();
    delay(1);
    EXPECT_EQ(m.now(), after + 1000) << c.name;
  }
}

TEST_F(TimingTest, AMachinesFirstDelayCountsFromNow) {
  // The clock has run 150 ms (another machine's waits, or a program's start) before this
  // machine's first wait: nothing is owed to catch up.
  delay(150);
  Machine fresh(backend);
  MachineScope active(fresh);
  delay(1);
  EXPECT_EQ(fresh.now(), 1000u);
  EXPECT_EQ(backend.now(), 151000u);
}

TEST_F(TimingTest, ATimedOutKeyWaitKeepsThePace) {
  // The editor's blink wait was due at its deadline however late it woke; what follows counts
  // from the deadline.
  backend.lateBy = 400;
  backend.scheduleBytes(10000000, {0x1E});
  EXPECT_FALSE(machine.waitForKeyBytesUntil(20000));
  EXPECT_EQ(machine.now(), 20000u);
  EXPECT_EQ(backend.now(), 20400u);
  delay(1);
  EXPECT_EQ(machine.now(), 21000u);
  EXPECT_EQ(backend.now(), 21000u + 400u);
}

}  // namespace
}  // namespace nib
