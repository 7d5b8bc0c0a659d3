// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-in for devices in tests, tools and benchmarks: a virtual clock that advances only when
// the program waits, scripted key bytes, and every presented frame kept as a hash.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "host/audio_mixer.h"
#include "host/frame_render.h"
#include "machine/backend.h"

namespace nib {

class HeadlessBackend : public Backend {
 public:
  // Key bytes that arrive at a given time (microseconds of the virtual clock).
  void scheduleBytes(std::uint64_t time, std::initializer_list<std::uint8_t> bytes);
  // Key bytes that arrive the next time the program blocks waiting for input, in order.
  void bytesOnWait(std::initializer_list<std::uint8_t> bytes);
  void bytesOnWait(const std::vector<std::uint8_t>& bytes) { onWait_.push_back(bytes); }
  // Called when the program blocks for input and nothing is scripted; it may script key bytes
  // (or ask to quit) after looking at what the program shows. With no hook, or when it scripts
  // nothing, the wait ends the program as a closed window would.
  void onBlockedWait(std::function<void()> hook) { blockedHook_ = std::move(hook); }
  // Called with every presented display, before it is hashed.
  void onPresent(std::function<void(const Display&)> hook) { presentHook_ = std::move(hook); }
  void requestQuit() { quit_ = true; }
  // Asks to quit once the clock has passed `time`, as a window closed then would.
  void quitAfter(std::uint64_t time) { quitAfter_ = time; }
  // What timeOfDay() answers, so that a test can pick the seed a program takes from the clock.
  void setTimeOfDay(std::uint32_t value) { timeOfDay_ = value; }
  // Presents keep no hash and no copy of the frame, for runs that never look at them.
  void skipFrameRecords() { recordFrames_ = false; }
  // A machine without an audio output (no sound card, no FM chip).
  void removeAudio() { audioPresent_ = false; }
  // Renders the mix as the virtual clock advances, so that tests can listen.
  void captureAudio() {
    capturing_ = true;
    renderedFrames_ = now_ * AudioMixer::OutputRate / 1000000;
    // The rendered frames keep the virtual clock's time exactly: nothing drifts.
    mixer_.syncClock(now_, 0, UINT64_MAX);
  }
  const std::vector<std::int16_t>& capturedAudio() const { return captured_; }
  // Renders the mix as captureAudio does, keeping only its hash (a whole game's sound is large).
  void hashAudio() {
    captureAudio();
    keepAudio_ = false;
  }
  // FNV-1a 64 of the mixed samples since the capture began, little-endian 16-bit.
  std::uint64_t audioHash() const { return audioHash_; }

  std::uint64_t now() override { return now_; }
  void sleepUntil(std::uint64_t time) override;
  bool waitForInput() override;
  // Bytes due or on-wait bytes as for waitForInput; otherwise the clock moves to the next timed
  // byte or the deadline, whichever is first. False once no byte is scripted any more.
  bool waitForInputUntil(std::uint64_t time) override;
  void takeInput(std::vector<StampedByte>& out) override;
  // Lets the program run `micros` ahead of the clock in one go, as a window runs a frame's
  // ticks at once; 0 (the default) wakes for every wait.
  void setBatch(std::uint64_t micros) { batch_ = micros; }
  std::uint64_t batchEnd(std::uint64_t t) override;
  std::uint64_t batchStart(std::uint64_t due) override;
  void present(const Display& display) override;
  bool quitRequested() override { return quit_ || now_ > quitAfter_; }
  std::uint32_t timeOfDay() override { return timeOfDay_; }
  AudioMixer* audio() override { return audioPresent_ ? &mixer_ : nullptr; }

  // One entry per presented frame: a hash of what the frame showed.
  const std::vector<std::uint64_t>& frameHashes() const { return frameHashes_; }
  // What the last presented frame showed (the mode's memory, the DAC, the cursor).
  const ShownFrame& lastPresented() const { return lastPresented_; }
  std::uint64_t blockedWaits() const { return blockedWaits_; }

 private:
  struct Timed {
    std::uint64_t time;
    std::uint8_t byte;
  };
  std::uint64_t now_ = 0;
  std::deque<Timed> timed_;  // kept in time order
  std::deque<std::vector<std::uint8_t>> onWait_;
  std::vector<std::uint8_t> ready_;  // arrived when the program blocked, at readyAt_
  std::uint64_t readyAt_ = 0;
  std::uint64_t batch_ = 0;
  bool quit_ = false;
  std::uint64_t quitAfter_ = UINT64_MAX;
  std::function<void()> blockedHook_;
  std::function<void(const Display&)> presentHook_;
  std::uint32_t timeOfDay_ = 0;
  bool recordFrames_ = true;
  std::vector<std::uint64_t> frameHashes_;
  ShownFrame lastPresented_;
  std::uint64_t blockedWaits_ = 0;
  AudioMixer mixer_;
  bool audioPresent_ = true;
  bool capturing_ = false;
  std::uint64_t renderedFrames_ = 0;  // of the mix, counted from time 0
  std::vector<std::int16_t> captured_;
  bool keepAudio_ = true;
  std::uint64_t audioHash_ = 14695981039346656037ull;
  std::vector<std::int16_t> rendering_;
  void advanceTo(std::uint64_t time);
};

}  // namespace nib
