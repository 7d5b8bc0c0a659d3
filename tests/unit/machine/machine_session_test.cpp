// SPDX-License-Identifier: GPL-2.0-or-later
// A run recorded while the host batched its ticks replays the same at any batch size, reads what
// the recording read from the host, says where a replay goes another way, and is not called
// another way when the user stops it.
#include <gtest/gtest.h>

#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "machine/runner.h"
#include "machine/runtime_error.h"
#include "scratch_dir.h"

namespace nib {
namespace {

// Changes what the program does from tick 1,500 on, to make a replay go another way.
bool changedBehaviour = false;

// A program that looks at every key byte as it ticks: each tick leaves the last scan code in the
// frame, the time of day it read goes into the exit code.
int tickingProgram() {
  Machine& m = machine();
  m.display.setMode(VideoMode::Graphics);
  const std::uint32_t seed = m.timeOfDay();
  int seen = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    m.sleepPastDue(1000);
    m.display.frame[static_cast<std::size_t>(tick) % FrameSize] =
        static_cast<std::uint8_t>(m.port60 + (changedBehaviour && tick >= 1500 ? 1 : 0));
    seen += m.port60;
  }
  return static_cast<int>((seed + static_cast<std::uint32_t>(seen)) % 200);
}

class MachineSession : public ScratchDirTest {
 protected:
  void TearDown() override {
    changedBehaviour = false;
    ScratchDirTest::TearDown();
  }

  // A live run with keys at jittered times, the host running `batch` ahead, recorded.
  ProgramOutcome recordLive(std::uint64_t batch) {
    HeadlessBackend live;
    live.setBatch(batch);
    live.setTimeOfDay(0x0A0B0C0D);
    std::uint64_t at = 3000;
    for (std::uint8_t key = 0x10; key < 0x30; ++key) {
      live.scheduleBytes(at, {key});
      live.scheduleBytes(at + 400, {static_cast<std::uint8_t>(key | 0x80)});
      at += 37000 + (key * 7919u) % 23000;
    }
    RunSession session;
    session.recordPath = path("run.nibrun");
    session.recordHeader.program = "test";
    return runProgram(live, tickingProgram, EndScreen::KeepOnError, session);
  }

  ProgramOutcome replay(const Session& run, std::uint64_t batch,
                        const std::function<void(HeadlessBackend&)>& setUp = {}) {
    HeadlessBackend backend;
    backend.setBatch(batch);
    backend.setTimeOfDay(0x01020304);  // not what the recording read
    if (setUp) setUp(backend);
    RunSession session;
    session.replay = &run;
    return runProgram(backend, tickingProgram, EndScreen::KeepOnError, session);
  }
};

TEST_F(MachineSession, ARunRecordedWhileBatchedReplaysTheSameAtAnyBatchSize) {
  for (std::uint64_t recordedAt : {0ull, 14000ull, 200000ull}) {
    const ProgramOutcome live = recordLive(recordedAt);
    ASSERT_EQ(live.recordError, "");
    const Session run = readSession(path("run.nibrun"));
    ASSERT_TRUE(run.complete);
    for (std::uint64_t batch : {0ull, 1000ull, 14000ull, 200000ull}) {
      const ProgramOutcome o = replay(run, batch);
      EXPECT_EQ(o.replayDifference, "") << recordedAt << " replayed at " << batch;
      EXPECT_EQ(o.finalHash, live.finalHash) << recordedAt << " replayed at " << batch;
      EXPECT_EQ(o.exitCode, live.exitCode) << recordedAt << " replayed at " << batch;
      EXPECT_EQ(o.ticks, live.ticks) << recordedAt << " replayed at " << batch;
      EXPECT_EQ(o.clock, live.clock) << recordedAt << " replayed at " << batch;
    }
  }
}

TEST_F(MachineSession, AReplayThatGoesAnotherWaySaysByWhen) {
  recordLive(14000);
  const Session run = readSession(path("run.nibrun"));
  changedBehaviour = true;
  const ProgramOutcome o = replay(run, 0);
  EXPECT_EQ(o.exitCode, ErrorReplayDiffers);
  // The screen first differs at tick 1,500; the check of the second after says so.
  EXPECT_NE(o.replayDifference.find("went another way by 0:02.000"), std::string::npos)
      << o.replayDifference;
}

TEST_F(MachineSession, AReplayStoppedByTheUserHasNotGoneAnotherWay) {
  recordLive(0);
  const Session run = readSession(path("run.nibrun"));
  int presents = 0;
  const ProgramOutcome o = replay(run, 0, [&presents](HeadlessBackend& b) {
    b.onPresent([&presents, &b](const Display&) {
      if (++presents == 30) b.requestQuit();
    });
  });
  EXPECT_EQ(o.replayDifference, "");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_LT(o.ticks, 3000u);
}

}  // namespace
}  // namespace nib
