// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded run replayed without a window: on the virtual clock, as fast as it goes, its sound
// rendered and hashed as the clock moves.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/runner.h"

namespace nib {

struct HeadlessReplay {
  // The run as a test looks at it: `batchMicros` of ticks at a time (0: one wait at a time), and
  // a hook that sees every display published.
  std::uint64_t batchMicros = 0;
  std::function<void(const Display&)> onPresent;
};

// Replays `session` of `program`; the hash of its sound into `audioHash` when given.
ProgramOutcome replayHeadless(const std::function<int()>& program, EndScreen endScreen,
                              const Session& session, const HeadlessReplay& how = {},
                              std::uint64_t* audioHash = nullptr);

}  // namespace nib
