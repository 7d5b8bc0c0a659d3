// SPDX-License-Identifier: GPL-2.0-or-later
// The key wait with a deadline, on both backends: it ends at the first key byte or at the
// deadline, whichever comes first, and never by spinning.
#include <gtest/gtest.h>

#include <thread>

#include "host/headless/headless_backend.h"
#include "host/sdl/sdl_backend.h"
#include "machine/machine.h"
#include "machine/runtime_error.h"

namespace nib {
namespace {

TEST(KeyWaitUntil, HeadlessEndsAtTheFirstByteOrTheDeadline) {
  HeadlessBackend backend;
  Machine m(backend);
  MachineScope scope(m);
  backend.scheduleBytes(30000, {0x1E});
  backend.scheduleBytes(90000, {0x9E});

  EXPECT_FALSE(m.waitForKeyBytesUntil(20000));
  EXPECT_EQ(m.now(), 20000u) << "the clock stops at the deadline";
  EXPECT_TRUE(m.waitForKeyBytesUntil(50000));
  EXPECT_EQ(m.now(), 30000u) << "the wait ends when the byte arrives";
  EXPECT_EQ(m.port60, 0x1E);
  EXPECT_EQ(m.bios.takeKey(), 0x1E61);

  // A deadline already passed returns at once, unless bytes are there.
  EXPECT_FALSE(m.waitForKeyBytesUntil(10000));
  EXPECT_EQ(m.now(), 30000u);

  EXPECT_TRUE(m.waitForKeyBytesUntil(200000));
  EXPECT_EQ(m.now(), 90000u);
  // Nothing more can come: the script has ended, which ends the program.
  EXPECT_THROW(m.waitForKeyBytesUntil(300000), ProgramQuit);
}

TEST(KeyWaitUntil, HeadlessOnWaitBytesArriveAtTheWait) {
  HeadlessBackend backend;
  Machine m(backend);
  MachineScope scope(m);
  backend.bytesOnWait({0x39});
  EXPECT_TRUE(m.waitForKeyBytesUntil(1000000));
  // A microsecond on: what arrives after the program ran at a time is handed over after it.
  EXPECT_EQ(m.now(), 1u);
  EXPECT_EQ(m.bios.takeKey(), 0x3920);
}

TEST(KeyWaitUntil, WindowBackendWakesForAKeyAndSleepsToTheDeadline) {
  WindowShared shared;
  shared.base = monotonicMicros();
  WindowObserver unobserved;
  SdlBackend backend(shared, unobserved);

  std::uint64_t start = backend.now();
  backend.waitForInputUntil(start + 30000);
  EXPECT_GE(backend.now(), start + 30000);

  start = backend.now();
  std::thread typist([&shared] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
      std::lock_guard lock(shared.mutex);
      shared.keyBytes.push_back(StampedByte{monotonicMicros() - shared.base, 0x1E});
    }
    shared.input.notify_all();
  });
  backend.waitForInputUntil(start + 10000000);
  typist.join();
  EXPECT_LT(backend.now(), start + 5000000) << "the key did not end the wait";
  std::vector<StampedByte> bytes;
  backend.takeInput(bytes);
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0].byte, 0x1E);
  EXPECT_GE(bytes[0].time, start + 10000) << "stamped when it arrived";
}

}  // namespace
}  // namespace nib
