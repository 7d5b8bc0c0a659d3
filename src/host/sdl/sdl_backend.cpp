// SPDX-License-Identifier: GPL-2.0-or-later
// The program thread's waits: a precise sleep to each batch of ticks, a blocking wait for keys.
#include "host/sdl/sdl_backend.h"

#include <SDL.h>

#include <chrono>

namespace nib {

void wakeWindowThread(WindowShared& shared) {
  if (shared.wakePending.exchange(true)) return;
  SDL_Event ev{};
  ev.type = shared.wakeEvent;
  SDL_PushEvent(&ev);
}

void SdlBackend::sleepUntil(std::uint64_t time) {
  const std::uint64_t at = shared_.base + time;
  sleep_.until(at);
  observer_.onSleepWoke(at, monotonicMicros());
}

bool SdlBackend::waitForInput() {
  std::unique_lock lock(shared_.mutex);
  shared_.input.wait(lock, [this] { return !shared_.keyBytes.empty() || shared_.quit; });
  return true;
}

// The machine's clock is CLOCK_MONOTONIC, which is also what steady_clock reads here.
bool SdlBackend::waitForInputUntil(std::uint64_t time) {
  const std::chrono::steady_clock::time_point deadline{
      std::chrono::microseconds(shared_.base + time)};
  std::unique_lock lock(shared_.mutex);
  shared_.input.wait_until(lock, deadline,
                           [this] { return !shared_.keyBytes.empty() || shared_.quit; });
  return true;
}

void SdlBackend::takeInput(std::vector<StampedByte>& out) {
  std::lock_guard lock(shared_.mutex);
  if (shared_.keyBytes.empty()) return;
  out.insert(out.end(), shared_.keyBytes.begin(), shared_.keyBytes.end());
  shared_.keyBytes.clear();
  observer_.onKeysTaken(monotonicMicros());
}

// A frame that shows what the last one showed is not published: the presenters would only draw
// the same picture again (the blink of the text screen they keep by themselves).
void SdlBackend::present(const Display& display) {
  if (!published_.update(display)) return;
  captureShown(display, capture_);  // outside the lock: the editor's planes take a while
  {
    std::lock_guard lock(shared_.mutex);
    std::swap(shared_.frame, capture_);
    ++shared_.frameSequence;
    observer_.onPublish(shared_.frameSequence, monotonicMicros());
  }
  shared_.picture.notify_all();
  if (shared_.wakeByEvent) wakeWindowThread(shared_);
}

void SdlBackend::holdingLastScreen(bool held) {
  shared_.lastScreenHeld = held;
  // Straight to the window thread, whichever thread presents: it sets the title itself.
  SDL_Event ev{};
  ev.type = shared_.wakeEvent;
  SDL_PushEvent(&ev);
}

void SdlBackend::prepare(Machine& machine) {
  machine.bios.setLocks(shared_.numLock, shared_.capsLock, false);
}

}  // namespace nib
