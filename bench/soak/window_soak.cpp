// Soak run of the real window backend: prints tick rate and CPU of the 1 ms game loop, the cost
// and spread of presenting frames, the latency from a key pressed on the X server to KeyState,
// and CPU while waiting for a key. Figures only; it never fails. Needs an X display.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

#include "../figure.h"
#include "host/sdl/sdl_window.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "soak_clock.h"
#include "window_stats.h"

namespace {

using namespace nib::bench;

struct Summary {
  double mean = 0, sd = 0, p99 = 0, max = 0;
};
Summary summarise(std::vector<double> v) {
  Summary s;
  if (v.empty()) return s;
  s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  for (double x : v) s.sd += (x - s.mean) * (x - s.mean);
  s.sd = std::sqrt(s.sd / static_cast<double>(v.size()));
  std::sort(v.begin(), v.end());
  s.p99 = v[v.size() * 99 / 100];
  s.max = v.back();
  return s;
}

// The span of the game-loop phase, for the present figures (microseconds of CLOCK_MONOTONIC).
std::uint64_t loopStart = 0, loopEnd = 0;
std::uint64_t nowMicros() {
  return static_cast<std::uint64_t>(monotonicSeconds() * 1e6);
}

std::atomic<double> keySentAt{0};
std::vector<double> keyLatencies;

// Presses and releases A on the X server, as a keyboard would, 7 ms apart.
void typeOnTheServer(std::atomic<bool>& busy, int events) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    busy = false;
    return;
  }
  const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
  XTestFakeMotionEvent(d, -1, cx, cy, 0);  // focus follows the pointer without a window manager
  XSync(d, False);
  const KeyCode a = XKeysymToKeycode(d, XK_a);
  for (int i = 0; i < events; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
    keySentAt = monotonicSeconds();
    XTestFakeKeyEvent(d, a, i % 2 == 0, 0);
    XFlush(d);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XCloseDisplay(d);
  busy = false;
}

int soakProgram() {
  using namespace nib;
  // 1. The empty game loop: delay(1) per tick, with the frame changing as in play.
  setBiosVideoMode(BiosModeGraphics);
  const double seconds = 5;
  loopStart = nowMicros();
  double t0 = monotonicSeconds(), c0 = threadCpuSeconds(), p0 = processCpuSeconds();
  long ticks = 0;
  while (monotonicSeconds() - t0 < seconds) {
    delay(1);
    putPixel13(static_cast<std::uint16_t>(ticks % 320), 100, static_cast<std::uint8_t>(ticks));
    ++ticks;
  }
  double wall = monotonicSeconds() - t0;
  loopEnd = nowMicros();
  std::printf(
      "game loop of delay(1): %.1f ticks/s; program thread %.2f%% of a core, "
      "whole process %.2f%% of a core\n",
      static_cast<double>(ticks) / wall, 100 * (threadCpuSeconds() - c0) / wall,
      100 * (processCpuSeconds() - p0) / wall);

  // 2. Key latency: keys pressed on the X server, seen in KeyState by the game loop.
  installKeyboard();
  std::atomic<bool> typing{true};
  std::thread typist(typeOnTheServer, std::ref(typing), 200);
  std::uint8_t last = 0;
  while (typing) {
    delay(1);
    if (KeyState[0x1E] != last) {
      last = KeyState[0x1E];
      keyLatencies.push_back((monotonicSeconds() - keySentAt) * 1e6);
    }
  }
  typist.join();
  removeKeyboard();

  // 3. Waiting for a key on the text screen, once with nothing blinking and once with a
  // blinking line (as on the game's start-up screen), measured after the first frame is drawn.
  for (const bool blinking : {false, true}) {
    setBiosVideoMode(BiosModeText);
    setCursorShape(32, 32);
    writeTextCell(0, 0, 'W', blinking ? 0x87 : 0x07);
    delay(500);
    flushBiosKeyBuffer();
    std::atomic<bool> pressing{true};
    std::thread later([&pressing] {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      typeOnTheServer(pressing, 2);
    });
    t0 = monotonicSeconds();
    p0 = processCpuSeconds();
    biosReadKey();
    wall = monotonicSeconds() - t0;
    std::printf("waiting %.1f s for a key on the text screen%s: whole process %.2f%% of a core\n",
                wall, blinking ? " with a blinking line" : "",
                100 * (processCpuSeconds() - p0) / wall);
    later.join();
  }
  setBiosVideoMode(BiosModeGraphics);  // leaves no text screen to print
  return 0;
}

}  // namespace

int main() {
  nib::WindowStats stats;
  const int code = nib::runInWindow(nib::WindowTitle, soakProgram, &stats);
  std::vector<double> draw, intervals;
  for (std::size_t i = 0; i < stats.presentTimes.size(); ++i) {
    const std::uint64_t t = stats.presentTimes[i];
    if (t < loopStart || t > loopEnd) continue;
    draw.push_back(stats.drawCpuMicros[i]);
    if (i > 0 && stats.presentTimes[i - 1] >= loopStart) {
      intervals.push_back(static_cast<double>(t - stats.presentTimes[i - 1]) / 1000.0);
    }
  }
  const Summary d = summarise(draw), iv = summarise(intervals), lat = summarise(keyLatencies);
  std::printf(
      "presenting a frame during the game loop: %zu frames, presenting thread CPU %.0f us mean, "
      "%.0f us p99\n",
      draw.size(), d.mean, d.p99);
  std::printf("present intervals: %.2f ms mean, %.2f ms standard deviation, %.2f ms max\n", iv.mean,
              iv.sd, iv.max);
  std::printf(
      "key pressed on the X server to KeyState: %zu of 200 seen, %.0f us mean, %.0f us p99, "
      "%.0f us max\n",
      keyLatencies.size(), lat.mean, lat.p99, lat.max);
  std::printf("audio output: %llu callbacks of 512 frames, %llu late by over half a buffer\n",
              static_cast<unsigned long long>(stats.audioCallbacks),
              static_cast<unsigned long long>(stats.lateAudioCallbacks));
  std::printf("presenter: %s %s\n", stats.presenter.c_str(), stats.renderer.c_str());
  nib::bench::figure("way of presenting chosen on this machine", "-", "%s%s%s",
                     stats.presenter.c_str(), stats.renderer.empty() ? "" : ", ",
                     stats.renderer.c_str());
  nib::bench::figure("whole present, swap included (presenting thread CPU)",
                     "never stall the 1 ms tick", "%.0f us mean, %.0f us p99", d.mean, d.p99);
  nib::bench::figure("audio underruns (callbacks late by over half a buffer)", "none",
                     "%llu of %llu", static_cast<unsigned long long>(stats.lateAudioCallbacks),
                     static_cast<unsigned long long>(stats.audioCallbacks));
  return code;
}
