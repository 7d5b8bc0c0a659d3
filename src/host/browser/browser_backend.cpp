// SPDX-License-Identifier: GPL-2.0-or-later
// The browser backend: EM_JS calls into the page's script (web/page/page.js) for the canvas and
// the waits; the page calls back through the exports in browser_page.cpp.
#include "host/browser/browser_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "host/browser/browser_keys.h"
#include "host/key_table.h"
#include "machine/machine.h"

namespace nib {

namespace {

BrowserBackend* active = nullptr;  // the one backend of the tab, while a program runs

constexpr std::uint64_t IdleWaitMicros = 3600000000;  // an hour: well inside a timer's range

}  // namespace

// Resolves when the time is up or the page wakes the program (a key, a resize, a full screen).
// Timers in a tab are clamped to a few milliseconds, so the waits end late; the machine's waits
// count from due times, and the ticks owed run at once on return.
EM_ASYNC_JS(void, nibYield, (double ms), {
  var timer;
  await new Promise(function(resolve) {
    Module.nibWake = resolve;
    timer = setTimeout(resolve, ms);
  });
  clearTimeout(timer);
  Module.nibWake = null;
});

EM_JS(void, nibNoteBlocked, (), { Module.nibPage.blocked(); });
EM_JS(void, nibNoteHeld, (int held), { Module.nibPage.held(held); });
EM_JS(int, nibCanvasWidth, (), { return Module.nibPage.canvasWidth(); });
EM_JS(int, nibCanvasHeight, (), { return Module.nibPage.canvasHeight(); });
EM_JS(void, nibBlit, (const void* pixels, int w, int h, int y0, int y1),
      { Module.nibPage.blit(pixels, w, h, y0, y1); });

void BrowserBackend::holdingLastScreen(bool held) {
  nibNoteHeld(held ? 1 : 0);
}

BrowserBackend* activeBrowserBackend() {
  return active;
}

BrowserBackend::BrowserBackend()
    : base_(emscripten_get_now()), clock_([this] { return realNow(); }) {
  active = this;
}

BrowserBackend::~BrowserBackend() {
  active = nullptr;
}

std::uint64_t BrowserBackend::realNow() const {
  const double ms = emscripten_get_now() - base_;
  return ms > 0 ? static_cast<std::uint64_t>(ms * 1000.0) : 0;
}

std::uint64_t BrowserBackend::now() {
  return clock_.now();
}

std::uint32_t BrowserBackend::timeOfDay() {
  return Backend::timeOfDay();
}

void BrowserBackend::yieldFor(std::uint64_t micros) {
  nibYield(static_cast<double>(micros) / 1000.0);
}

void BrowserBackend::sleepUntil(std::uint64_t time) {
  clock_.sleepUntil(
      time, [this](std::uint64_t micros) { yieldFor(micros); }, [this] { drawIfDue(false); });
}

bool BrowserBackend::waitForInput() {
  clock_.forgive();
  // Noted once a screen: a wait that comes again over the same screen (a key's release, a key
  // the program passed over) is not a new one, so that the page's count says which screen waits.
  if (keyBytes_.empty() && presented_ != notedBlockedAt_) {
    notedBlockedAt_ = presented_;
    nibNoteBlocked();
  }
  while (keyBytes_.empty() && !quit_) {
    // Wake for the text screen's next blink change, if anything blinks; else only a key, a
    // resize or a full screen wakes the page.
    std::uint64_t wait = IdleWaitMicros;
    const std::uint64_t period = haveFrame_ ? static_cast<std::uint64_t>(blinkPeriod(shown_)) : 0;
    if (period != 0) {
      const std::uint64_t t = now();
      wait = retraceStart((retraceIndex(t) / period + 1) * period) - t + 1;
    }
    yieldFor(wait);
    drawIfDue(false);
  }
  return true;
}

bool BrowserBackend::waitForInputUntil(std::uint64_t time) {
  clock_.forgive();
  for (std::uint64_t left = clock_.until(time); keyBytes_.empty() && !quit_ && left != 0;
       left = clock_.until(time)) {
    yieldFor(left);
    drawIfDue(false);
  }
  return true;
}

void BrowserBackend::takeInput(std::vector<StampedByte>& out) {
  out.insert(out.end(), keyBytes_.begin(), keyBytes_.end());
  constexpr std::size_t Kept = 64;
  for (const StampedByte& b : keyBytes_) recentScanBytes_.push_back(b.byte);
  if (recentScanBytes_.size() > Kept) {
    recentScanBytes_.erase(recentScanBytes_.begin(),
                           recentScanBytes_.end() - static_cast<std::ptrdiff_t>(Kept));
  }
  keyBytes_.clear();
}

void BrowserBackend::keyEvent(const char* code, bool down, bool repeat, bool shift, bool ctrl,
                              bool alt) {
  const std::uint16_t usage = hidUsageOfCode(code);
  if (usage == 0) return;
  queueKey(usage, down, repeat, KeyModifiers{shift, ctrl, alt});
}

void BrowserBackend::padKeyEvent(std::uint16_t usage, bool down, bool repeat) {
  queueKey(usage, down, repeat, KeyModifiers{});
}

void BrowserBackend::queueKey(std::uint16_t usage, bool down, bool repeat, KeyModifiers mods) {
  std::vector<std::uint8_t> bytes;
  appendScanBytes(usage, down, repeat, mods, bytes);
  const std::uint64_t arrived = now();
  for (std::uint8_t b : bytes) keyBytes_.push_back(StampedByte{arrived, b});
}

// A frame that shows what the last one showed is not drawn again (the blink is kept here).
void BrowserBackend::present(const Display& display) {
  const bool changed = published_.update(display);
  if (changed) {
    captureShown(display, shown_);
    shownHash_ = hashShownDisplay(display);
    haveFrame_ = true;
    ++presented_;
  }
  if (fast_) {
    undrawn_ = undrawn_ || changed;
    constexpr std::uint64_t YieldEveryMicros = 100000;
    if (realNow() - lastYield_ < YieldEveryMicros) return;
    drawIfDue(false);
    yieldFor(0);
    lastYield_ = realNow();
    return;
  }
  drawIfDue(changed);
}

void BrowserBackend::drawIfDue(bool framePublished) {
  if (!haveFrame_) return;
  const int w = nibCanvasWidth(), h = nibCanvasHeight();
  if (w <= 0 || h <= 0) return;
  const bool resized = w != canvasW_ || h != canvasH_;
  const std::uint64_t retraces = retraceIndex(now());
  const std::uint64_t period = static_cast<std::uint64_t>(blinkPeriod(shown_));
  const std::uint64_t phase = period != 0 ? retraces / period : 0;
  if (!framePublished && !undrawn_ && !resized && phase == drawnPhase_) return;
  undrawn_ = false;
  if (resized) {
    canvasW_ = w;
    canvasH_ = h;
    canvas_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF000000u);
  }
  drawnPhase_ = phase;
  const auto& spans = scaler_.draw(shown_, retraces, canvas_.data(), w, w, h, resized);
  // The canvas takes bytes in R, G, B, A order; the scaler gives 0xAARRGGBB words.
  for (const SharpScaler::Span& s : spans) {
    std::uint32_t* row =
        canvas_.data() + static_cast<std::size_t>(s.y0) * static_cast<std::size_t>(w);
    std::uint32_t* end =
        canvas_.data() + static_cast<std::size_t>(s.y1) * static_cast<std::size_t>(w);
    for (std::uint32_t* p = row; p < end; ++p) {
      const std::uint32_t v = *p;
      *p = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
    }
  }
  if (resized) {
    nibBlit(canvas_.data(), w, h, 0, h);
    return;
  }
  for (const SharpScaler::Span& s : spans) nibBlit(canvas_.data(), w, h, s.y0, s.y1);
}

std::uint64_t BrowserBackend::retracesCounted() {
  return retraceIndex(now());
}

const std::vector<std::uint32_t>& BrowserBackend::sourceFrame(int& w, int& h) {
  w = shownWidth(shown_.mode);
  h = shownHeight(shown_.mode);
  renderShown(shown_, 0, source_);
  return source_;
}

}  // namespace nib
