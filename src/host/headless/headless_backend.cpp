// SPDX-License-Identifier: GPL-2.0-or-later
// Headless backend: virtual time, scripted keys, captured frames.
#include "host/headless/headless_backend.h"

#include <algorithm>

namespace nib {

// upper_bound places new bytes after those already due at the same time: with A at 100, adding B
// and C at 100 gives A, B, C. The other methods rely on the front being the earliest.
void HeadlessBackend::scheduleBytes(std::uint64_t time, std::initializer_list<std::uint8_t> bytes) {
  auto at = std::upper_bound(timed_.begin(), timed_.end(), time,
                             [](std::uint64_t t, const Timed& e) { return t < e.time; });
  for (std::uint8_t b : bytes) at = std::next(timed_.insert(at, Timed{time, b}));
}

void HeadlessBackend::bytesOnWait(std::initializer_list<std::uint8_t> bytes) {
  onWait_.emplace_back(bytes);
}

void HeadlessBackend::advanceTo(std::uint64_t time) {
  if (time <= now_) return;
  now_ = time;
  if (!capturing_ || !audioPresent_) return;
  // Computed from the absolute time, so rounding never adds up over many small steps.
  const std::uint64_t due = now_ * AudioMixer::OutputRate / 1000000;
  // A tenth of a second at a time, as a device would ask, however long the clock jumped.
  constexpr std::uint64_t Chunk = AudioMixer::OutputRate / 10;
  while (renderedFrames_ < due) {
    rendering_.resize(std::min(due - renderedFrames_, Chunk));
    mixer_.render(rendering_.data(), static_cast<int>(rendering_.size()));
    renderedFrames_ += rendering_.size();
    for (std::int16_t sample : rendering_) {
      // Made unsigned so the shift brings in no sign bits: -2 is hashed as FE, then FF.
      const auto bits = static_cast<std::uint16_t>(sample);
      audioHash_ = (audioHash_ ^ (bits & 0xFFu)) * 1099511628211ull;
      audioHash_ = (audioHash_ ^ (bits >> 8)) * 1099511628211ull;
    }
    if (keepAudio_) captured_.insert(captured_.end(), rendering_.begin(), rendering_.end());
  }
}

void HeadlessBackend::sleepUntil(std::uint64_t time) {
  advanceTo(time);
}

// Input already due returns without moving the clock; then one on-wait group is delivered, and
// only then does time jump to the next timed byte. False means nothing is left to wait for.
bool HeadlessBackend::waitForInput() {
  ++blockedWaits_;
  if (!ready_.empty() || (!timed_.empty() && timed_.front().time <= now_)) return true;
  // Runs before the queues are looked at again, so bytes it scripts answer this same wait.
  if (onWait_.empty() && timed_.empty() && blockedHook_ && !quit_) blockedHook_();
  if (!onWait_.empty()) {
    ready_.insert(ready_.end(), onWait_.front().begin(), onWait_.front().end());
    readyAt_ = now_;
    onWait_.pop_front();
    return true;
  }
  if (!timed_.empty()) {
    advanceTo(timed_.front().time);
    return true;
  }
  return false;
}

// Unlike waitForInput, this never calls the hook. True may mean only that the deadline came: at
// 100, with a byte due at 500 and a deadline of 300, the clock stops at 300.
bool HeadlessBackend::waitForInputUntil(std::uint64_t time) {
  ++blockedWaits_;
  if (!ready_.empty() || (!timed_.empty() && timed_.front().time <= now_)) return true;
  if (!onWait_.empty()) {
    ready_.insert(ready_.end(), onWait_.front().begin(), onWait_.front().end());
    readyAt_ = now_;
    onWait_.pop_front();
    return true;
  }
  if (timed_.empty()) return false;
  advanceTo(std::min(timed_.front().time, time));
  return true;
}

void HeadlessBackend::takeInput(std::vector<StampedByte>& out) {
  for (std::uint8_t b : ready_) out.push_back(StampedByte{readyAt_, b});
  ready_.clear();
  while (!timed_.empty() && timed_.front().time <= now_) {
    // Stamped with its scheduled time, even if the clock has since passed it.
    out.push_back(StampedByte{timed_.front().time, timed_.front().byte});
    timed_.pop_front();
  }
}

// Batch k runs the ticks due in (k * batch, (k + 1) * batch] while the clock reads k * batch.
std::uint64_t HeadlessBackend::batchEnd(std::uint64_t t) {
  // With a batch of 1000, both 1000 and 1500 give 2000.
  return batch_ == 0 ? t : (t / batch_ + 1) * batch_;
}

std::uint64_t HeadlessBackend::batchStart(std::uint64_t due) {
  // Subtracting 1 keeps a tick due exactly on a boundary in the earlier batch: 2000 gives 1000,
  // 2001 gives 2000. Zero is returned early because it would wrap.
  return batch_ == 0 || due == 0 ? due : (due - 1) / batch_ * batch_;
}

void HeadlessBackend::present(const Display& display) {
  if (presentHook_) presentHook_(display);
  // The hook has already run, so it sees frames even when records are skipped.
  if (!recordFrames_) return;
  frameHashes_.push_back(hashShownDisplay(display));
  captureShown(display, lastPresented_);
}

}  // namespace nib
