// SPDX-License-Identifier: GPL-2.0-or-later
// What the window's threads share: key bytes one way, frames the other, the quit flags. The mutex
// guards everything that is not atomic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio_mixer.h"
#include "host/frame_render.h"
#include "host/sdl/host_clock.h"
#include "machine/machine.h"

namespace nib {

struct WindowShared {
  std::uint64_t base = 0;  // monotonicMicros at start, microseconds: time 0 of the machine
  std::mutex mutex;
  std::condition_variable input;  // key bytes arrived, or quit
  // A frame was published, the window changed, or the render thread is ready or to stop.
  std::condition_variable picture;
  std::vector<StampedByte> keyBytes;  // stamped with the machine's host clock
  ShownFrame frame;
  std::uint64_t frameSequence = 0;
  int outputW = 0, outputH = 0;             // drawable size in pixels, for the render thread
  std::uint64_t windowSequence = 0;         // bumped when the window needs drawing again
  std::atomic<bool> quit{false};            // the user asked to close the window
  std::atomic<bool> done{false};            // the program has ended
  std::atomic<bool> lastScreenHeld{false};  // its last screen waits for a key; the title says so
  bool numLock = false, capsLock = false;
  AudioMixer* audio = nullptr;  // null when no audio output opened

  // How the window thread learns of a new frame when it draws itself (no render thread).
  std::atomic<bool> wakeByEvent{false};
  std::atomic<bool> wakePending{false};
  std::uint32_t wakeEvent = 0;

  // Displayed frames since the start, for the blink of the text screen.
  std::uint64_t retraces() const { return retraceIndex(monotonicMicros() - base); }
};

}  // namespace nib
