// Soak run of the real window backend: prints tick rate and CPU of the 1 ms game loop, CPU while
// waiting for a key, presentation cost and spread, and key latency. Figures only; never fails.
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_window.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace {

double monotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double processCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void pushKey(SDL_Scancode code, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = code;
  SDL_PushEvent(&ev);
}

struct Summary {
  double mean, sd, max;
};
Summary summarise(const std::vector<double>& v) {
  if (v.empty()) return {0, 0, 0};
  const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double sq = 0;
  for (double x : v) sq += (x - mean) * (x - mean);
  return {mean, std::sqrt(sq / v.size()), *std::max_element(v.begin(), v.end())};
}

std::atomic<double> keyPushedAt{0};
std::vector<double> keyLatencies;

int soakProgram() {
  using namespace nib;
  // 1. The empty game loop: delay(1) per tick, the frame changing as in play.
  setBiosVideoMode(BiosModeGraphics);
  const double seconds = 5;
  double t0 = monotonicSeconds(), c0 = threadCpuSeconds(), p0 = processCpuSeconds();
  long ticks = 0;
  while (monotonicSeconds() - t0 < seconds) {
    delay(1);
    putPixel13(static_cast<std::uint16_t>(ticks % 320), 100, static_cast<std::uint8_t>(ticks));
    ++ticks;
  }
  double wall = monotonicSeconds() - t0;
  std::printf("game loop of delay(1): %.1f ticks/s, program thread %.2f%% of a core, "
              "whole process %.2f%% of a core\n",
              ticks / wall, 100 * (threadCpuSeconds() - c0) / wall,
              100 * (processCpuSeconds() - p0) / wall);

  // 2. Key latency: device key events pushed by another thread, seen in KeyState.
  installKeyboard();
  std::thread presser([] {
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      keyPushedAt = monotonicSeconds();
      pushKey(SDL_SCANCODE_A, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      keyPushedAt = monotonicSeconds();
      pushKey(SDL_SCANCODE_A, false);
    }
  });
  std::uint8_t last = 0;
  int seen = 0;
  while (seen < 200) {
    delay(1);
    if (KeyState[0x1E] != last) {
      last = KeyState[0x1E];
      keyLatencies.push_back((monotonicSeconds() - keyPushedAt) * 1e6);
      ++seen;
    }
  }
  presser.join();
  removeKeyboard();

  // 3. Waiting for a key on the text screen.
  setBiosVideoMode(BiosModeText);
  writeTextCell(0, 0, 'W', 0x07);
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    pushKey(SDL_SCANCODE_SPACE, true);
    pushKey(SDL_SCANCODE_SPACE, false);
  });
  t0 = monotonicSeconds();
  p0 = processCpuSeconds();
  biosReadKey();
  wall = monotonicSeconds() - t0;
  std::printf("waiting %.1f s for a key on the text screen: whole process %.2f%% of a core\n", wall,
              100 * (processCpuSeconds() - p0) / wall);
  later.join();
  return 0;
}

}  // namespace

int main() {
  nib::WindowStats stats;
  const int code = nib::runInWindow(nib::WindowTitle, soakProgram, &stats);
  const Summary draw = summarise(stats.drawCpuMicros);
  std::vector<double> intervals;
  for (std::size_t i = 1; i < stats.presentTimes.size(); ++i) {
    intervals.push_back((stats.presentTimes[i] - stats.presentTimes[i - 1]) / 1000.0);
  }
  const Summary iv = summarise(intervals);
  std::printf("presenting a frame: %zu frames, CPU %.0f us mean, %.0f us max\n",
              stats.drawCpuMicros.size(), draw.mean, draw.max);
  std::printf("present intervals: %.2f ms mean, %.2f ms standard deviation, %.2f ms max\n", iv.mean,
              iv.sd, iv.max);
  const Summary lat = summarise(keyLatencies);
  std::vector<double> sorted = keyLatencies;
  std::sort(sorted.begin(), sorted.end());
  std::printf("key event to KeyState: %zu events, %.0f us mean, %.0f us p99, %.0f us max\n",
              sorted.size(), lat.mean, sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100],
              lat.max);
  return code;
}
