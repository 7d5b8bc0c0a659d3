// The program thread's waits: a precise sleep for the 1 ms ticks, a blocking wait for keys.
#include "host/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace nib {

void wakeWindowThread(WindowShared& shared) {
  if (shared.wakePending.exchange(true)) return;
  SDL_Event ev{};
  ev.type = shared.wakeEvent;
  SDL_PushEvent(&ev);
}

// Sleeps until shortly before the deadline, then watches the clock for the last few
// microseconds: the kernel wakes a sleeper tens of microseconds late, which would stretch every
// 1 ms tick of the game loop. The margin follows the lateness measured on this machine.
void SdlBackend::sleepUntil(std::uint64_t time) {
  const std::uint64_t at = shared_.base + time;
  const std::uint64_t margin = lateness_ + SpinSlack;
  if (at > monotonicMicros() + margin) {
    const std::uint64_t wake = at - margin;
    timespec ts{static_cast<time_t>(wake / 1000000), static_cast<long>(wake % 1000000 * 1000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
    const std::uint64_t late = monotonicMicros() - wake;
    lateness_ = std::min<std::uint64_t>((lateness_ * 7 + late) / 8, MaxLateness);
  }
  while (monotonicMicros() < at) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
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

void SdlBackend::takeScanBytes(std::vector<std::uint8_t>& out) {
  std::lock_guard lock(shared_.mutex);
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

void SdlBackend::prepare(Machine& machine) {
  machine.bios.setLocks(shared_.numLock, shared_.capsLock, false);
}

}  // namespace nib
