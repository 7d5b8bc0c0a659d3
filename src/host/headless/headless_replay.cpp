// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/headless/headless_replay.h"

#include "host/headless/headless_backend.h"

namespace nib {

ProgramOutcome replayHeadless(const std::function<int()>& program, EndScreen endScreen,
                              const Session& session, const HeadlessReplay& how,
                              std::uint64_t* audioHash) {
  HeadlessBackend backend;
  backend.skipFrameRecords();
  backend.setBatch(how.batchMicros);
  if (how.onPresent) backend.onPresent(how.onPresent);
  if (!session.header.audio) backend.removeAudio();
  if (audioHash != nullptr) backend.hashAudio();
  // A run cut off before its end is played as far as it goes. Without its input a program that
  // never waits for a key (the game in play) would run on the virtual clock for ever.
  if (!session.complete) backend.quitAfter(session.events.empty() ? 0 : session.events.back().time);
  RunSession run;
  run.replay = &session;
  // Waiting on the virtual clock costs nothing, and its moving renders the sound.
  run.fast = false;
  const ProgramOutcome outcome = runProgram(backend, program, endScreen, run);
  // A batch may end before the clock does: the sound is heard up to the run's end all the same.
  backend.sleepUntil(outcome.hostTime);
  if (audioHash != nullptr) *audioHash = backend.audioHash();
  return outcome;
}

}  // namespace nib
