// Headless backend: virtual time, scripted keys, captured frames.
#include "host/headless/headless_backend.h"

#include <algorithm>
#include <cstring>

namespace nib {

// Runs a program without devices, on a virtual clock that the sleeps and waits here push forward.
// Scripted keys come from two queues, one released by time and one by the program's next wait, and
// takeScanBytes hands over what is due. Sound is rendered as the clock advances, and presented
// frames are hashed and kept when recording is on.
void HeadlessBackend::scheduleBytes(std::uint64_t time, std::initializer_list<std::uint8_t> bytes) {
  // Inserting after entries of equal time keeps the queue sorted and bytes of the same time in
  // call order.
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
  // Counted from time zero rather than per step, so rounding does not add up over many small
  // advances.
  const std::uint64_t due = now_ * AudioMixer::OutputRate / 1000000;
  if (due <= renderedFrames_) return;
  const std::size_t start = captured_.size();
  captured_.resize(start + (due - renderedFrames_));
  mixer_.render(captured_.data() + start, static_cast<int>(due - renderedFrames_));
  renderedFrames_ = due;
}

void HeadlessBackend::sleepUntil(std::uint64_t time) {
  advanceTo(time);
}

bool HeadlessBackend::waitForInput() {
  ++blockedWaits_;
  if (!ready_.empty() || (!timed_.empty() && timed_.front().time <= now_)) return true;
  // The hook runs only when the script is used up; it may queue more input, so both queues are
  // tested again below.
  if (onWait_.empty() && timed_.empty() && blockedHook_ && !quit_) blockedHook_();
  if (!onWait_.empty()) {
    ready_.insert(ready_.end(), onWait_.front().begin(), onWait_.front().end());
    onWait_.pop_front();
    return true;
  }
  if (!timed_.empty()) {
    advanceTo(timed_.front().time);
    return true;
  }
  return false;
}

bool HeadlessBackend::waitForInputUntil(std::uint64_t time) {
  ++blockedWaits_;
  if (!ready_.empty() || (!timed_.empty() && timed_.front().time <= now_)) return true;
  if (!onWait_.empty()) {
    ready_.insert(ready_.end(), onWait_.front().begin(), onWait_.front().end());
    onWait_.pop_front();
    return true;
  }
  if (timed_.empty()) return false;
  // True does not promise input: with a byte due at 800 and a limit of 500, the clock stops at 500
  // and nothing is ready.
  advanceTo(std::min(timed_.front().time, time));
  return true;
}

void HeadlessBackend::takeScanBytes(std::vector<std::uint8_t>& out) {
  // Bytes released by a wait go ahead of timed ones.
  out.insert(out.end(), ready_.begin(), ready_.end());
  ready_.clear();
  while (!timed_.empty() && timed_.front().time <= now_) {
    out.push_back(timed_.front().byte);
    timed_.pop_front();
  }
}

void HeadlessBackend::present(const Display& display) {
  // Called even when frames are not recorded.
  if (presentHook_) presentHook_(display);
  if (!recordFrames_) return;
  frameHashes_.push_back(hashShownDisplay(display));
  captureShown(display, lastPresented_);
}

// Follows FNV-1a but takes eight bytes a step, so its values differ from the standard hash and
// depend on the machine's byte order.
std::uint64_t hashShownDisplay(const Display& d) {
  std::uint64_t h = 14695981039346656037ull;
  // Eight bytes a step: hashing every presented frame must stay cheap beside the game's ticks.
  auto mix = [&h](const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 1099511628211ull;
      // Multiplication carries changes only upwards; this brings high bits back down.
      h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  const std::uint8_t mode = static_cast<std::uint8_t>(d.mode);
  mix(&mode, 1);
  switch (d.mode) {
    case VideoMode::Text: {
      mix(d.text.data(), d.text.size());
      const std::uint8_t cursor[4] = {d.cursorColumn, d.cursorRow, d.cursorTop, d.cursorBottom};
      mix(cursor, 4);
      return h;  // text colours do not come from the DAC
    }
    case VideoMode::Graphics:
      mix(d.frame.data(), d.frame.size());
      break;
    case VideoMode::Planar:
      for (const auto& plane : d.planes) mix(plane.data(), FrameSize);
      break;
  }
  mix(d.dac.data(), d.dac.size());
  return h;
}

}  // namespace nib
