// The program thread's side of the window: its clock, its waits, key bytes in, frames out.
#pragma once

#include "platform/backend.h"
#include "platform/frame_render.h"
#include "platform/sdl/window_shared.h"

namespace nib {

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(WindowShared& shared) : shared_(shared) {}

  std::uint64_t now() override { return monotonicMicros() - shared_.base; }
  void sleepUntil(std::uint64_t time) override;
  bool waitForInput() override;
  bool waitForInputUntil(std::uint64_t time) override;
  void takeScanBytes(std::vector<std::uint8_t>& out) override;
  void present(const Display& display) override;
  bool quitRequested() override { return shared_.quit; }
  AudioMixer* audio() override { return shared_.audio; }
  void prepare(Machine& machine) override;

 private:
  WindowShared& shared_;
  ShownSnapshot published_;
  ShownFrame capture_;
};

// Wakes the window thread's event wait with an SDL event (when it draws the frames itself).
void wakeWindowThread(WindowShared& shared);

}  // namespace nib
