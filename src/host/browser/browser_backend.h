// SPDX-License-Identifier: GPL-2.0-or-later
// The machine in a browser tab: the clock from performance.now(), key events from the page,
// frames drawn into its canvas by the sharp scaler, and waits that give the tab back to the
// browser until they are over (ASYNCIFY); the machine runs a frame's ticks at each return.
#pragma once

#include <cstdint>
#include <vector>

#include "host/audio_mixer.h"
#include "host/frame_render.h"
#include "host/key_table.h"
#include "host/owed_clock.h"
#include "host/sharp_scale.h"
#include "machine/backend.h"
#include "machine/machine.h"

namespace nib {

class BrowserBackend final : public Backend {
 public:
  BrowserBackend();
  ~BrowserBackend() override;
  BrowserBackend(const BrowserBackend&) = delete;
  BrowserBackend& operator=(const BrowserBackend&) = delete;

  std::uint64_t now() override;
  void sleepUntil(std::uint64_t time) override;
  bool waitForInput() override;
  bool waitForInputUntil(std::uint64_t time) override;
  void takeInput(std::vector<StampedByte>& out) override;
  // A frame's ticks at a time, just before its retrace: a tab wakes once a frame.
  std::uint64_t batchEnd(std::uint64_t t) override { return frameBatchEnd(t, BatchLeadMicros); }
  std::uint64_t batchStart(std::uint64_t due) override {
    return frameBatchStart(due, BatchLeadMicros);
  }
  static constexpr std::uint64_t BatchLeadMicros = 2000;
  void present(const Display& display) override;
  // A tab closes with the program in it; the page stops a recording as a window's close would.
  bool quitRequested() override { return quit_; }
  AudioMixer* audio() override { return audioOn_ ? &mixer_ : nullptr; }
  std::uint32_t timeOfDay() override;
  void holdingLastScreen(bool held) override;

  // The page's side.
  // Ends the program as closing its window would.
  void requestQuit() { quit_ = true; }
  // A run replayed as it was recorded, on a machine without sound output.
  void removeAudio() { audioOn_ = false; }
  // A replay that does not wait on the clock: frames are drawn, and the tab given back to the
  // browser, a few times a second only, so that the page stays alive while it races.
  void replayFast() { fast_ = true; }
  // Draws the last frame if a fast replay has not drawn it yet, as the program ends.
  void drawTaken() { drawIfDue(false); }
  // hashShownDisplay of the last display presented.
  std::uint64_t shownHash() const { return shownHash_; }
  void keyEvent(const char* code, bool down, bool repeat, bool shift, bool ctrl, bool alt);
  // A key that a gamepad stands for, by HID usage.
  void padKeyEvent(std::uint16_t usage, bool down, bool repeat);
  // The last frame as the monitor shows it before scaling, in 0xAARRGGBB pixels, at the start of
  // the blink cycle; and what it was made from.
  const std::vector<std::uint32_t>& sourceFrame(int& w, int& h);
  const ShownFrame& shown() const { return shown_; }
  // The worklet asks for the mix in bursts, some tens of milliseconds ahead of what it plays.
  void renderAudio(std::int16_t* out, int count) {
    mixer_.syncClock(now(), SoundLatencyMicros, 100000);
    mixer_.render(out, count);
  }
  // Behind a sound command's time: a frame's batch runs its first ticks up to a frame late.
  static constexpr std::uint64_t SoundLatencyMicros = 24000;
  // Retraces the program's clock has passed.
  std::uint64_t retracesCounted();
  // Scan bytes of the page's key events that the program has not taken yet.
  std::size_t keyBytesWaiting() const { return keyBytes_.size(); }
  // The last scan bytes the program took, oldest first, for the page's tests.
  const std::vector<std::uint8_t>& recentScanBytes() const { return recentScanBytes_; }

 private:
  void queueKey(std::uint16_t usage, bool down, bool repeat, KeyModifiers mods);
  // Gives the tab to the browser for up to `micros`; a key, a resize or the audio's need ends
  // it sooner.
  void yieldFor(std::uint64_t micros);
  void drawIfDue(bool framePublished);
  std::uint64_t realNow() const;  // microseconds of performance.now() since the start

  double base_;  // performance.now() at the start, in milliseconds
  OwedClock clock_;
  std::vector<StampedByte> keyBytes_;
  std::vector<std::uint8_t> recentScanBytes_;
  AudioMixer mixer_;
  ShownSnapshot published_;
  ShownFrame shown_;
  bool haveFrame_ = false;
  bool undrawn_ = false;  // a frame taken but not drawn yet (a fast replay)
  bool quit_ = false, audioOn_ = true, fast_ = false;
  std::uint64_t shownHash_ = 0;
  std::uint64_t lastYield_ = 0;  // realNow() when a fast replay last gave the tab back
  std::uint64_t presented_ = 0;  // frames that showed something new
  std::uint64_t notedBlockedAt_ = UINT64_MAX;  // presented_ when a key wait was last noted
  SharpScaler scaler_;
  std::vector<std::uint32_t> canvas_;
  int canvasW_ = 0, canvasH_ = 0;
  std::uint64_t drawnPhase_ = ~0ull;
  std::vector<std::uint32_t> source_;
};

// The backend the page's events go to while a program runs; null before and after.
BrowserBackend* activeBrowserBackend();

}  // namespace nib
