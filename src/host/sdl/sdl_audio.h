// SPDX-License-Identifier: GPL-2.0-or-later
// The audio output: one SDL audio device whose callback renders the machine's mix.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "host/audio_mixer.h"

namespace nib {

class SdlAudio {
 public:
  static constexpr int BufferFrames = 512;  // about 11 ms at 48 kHz

  SdlAudio() = default;
  ~SdlAudio() { close(); }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the device and starts it playing the mixer, whose commands carry times of the host's
  // clock counted from `base` (monotonic microseconds); false when there is no audio output.
  bool open(AudioMixer& mixer, std::uint64_t base);
  // Behind a sound command's time: a frame's batch runs its first ticks up to a frame late, and
  // the callback renders a buffer at a time.
  static constexpr std::uint64_t LatencyMicros = 24000;
  void close();

  // Callbacks that came later than a buffer's length after the one before: the device may
  // have run dry.
  std::uint64_t lateCallbacks() const { return late_; }
  std::uint64_t callbacks() const { return callbacks_; }

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  AudioMixer* mixer_ = nullptr;
  std::uint64_t base_ = 0;
  std::atomic<std::uint64_t> late_{0}, callbacks_{0};
  std::uint64_t lastCallback_ = 0;  // audio thread only
  // Set once the device is open, while its thread may already run (SDL's own start signal is
  // invisible to the thread checker).
  std::atomic<std::uint64_t> periodMicros_{0};
};

}  // namespace nib
