// SPDX-License-Identifier: GPL-2.0-or-later
// The program thread's side of the window: its clock, its waits, key bytes in, frames out.
#pragma once

#include "host/frame_render.h"
#include "host/sdl/host_clock.h"
#include "host/sdl/window_observer.h"
#include "host/sdl/window_shared.h"
#include "machine/backend.h"

namespace nib {

class SdlBackend final : public Backend {
 public:
  SdlBackend(WindowShared& shared, WindowObserver& observer)
      : shared_(shared), observer_(observer) {}

  std::uint64_t now() override { return monotonicMicros() - shared_.base; }
  void sleepUntil(std::uint64_t time) override;
  bool waitForInput() override;
  bool waitForInputUntil(std::uint64_t time) override;
  void takeInput(std::vector<StampedByte>& out) override;
  // A frame's ticks at a time, just before its retrace: one wake a frame in play.
  std::uint64_t batchEnd(std::uint64_t t) override { return frameBatchEnd(t, BatchLeadMicros); }
  std::uint64_t batchStart(std::uint64_t due) override {
    return frameBatchStart(due, BatchLeadMicros);
  }
  // Ample for a frame's ticks and its publish, which take a fraction of a millisecond.
  static constexpr std::uint64_t BatchLeadMicros = 2000;
  void present(const Display& display) override;
  bool quitRequested() override { return shared_.quit; }
  AudioMixer* audio() override { return shared_.audio; }
  void prepare(Machine& machine) override;
  void holdingLastScreen(bool held) override;

 private:
  WindowShared& shared_;
  WindowObserver& observer_;
  ShownSnapshot published_;
  ShownFrame capture_;
  PreciseSleep sleep_;
};

// Wakes the window thread's event wait with an SDL event (when it draws the frames itself).
void wakeWindowThread(WindowShared& shared);

}  // namespace nib
