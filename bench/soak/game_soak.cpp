// Soak run of the real game in its window: time from start to the start-up screen, ticks per
// second and CPU share while a level plays, and the input latency from a key event reaching the
// backend to the first frame presented after the tick that read it. Figures only; it never
// fails. Needs an X display; runs in the data directory given as its argument.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

#include "../figure.h"
#include "game/startup.h"
#include "platform/sdl/sdl_window.h"
#include "soak_clock.h"
#include "world/level.h"

namespace {

using namespace nib::bench;

std::uint64_t monotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Second {
  std::uint64_t ticks;
  double cpu, wall;  // CPU and wall seconds of the span (about one second)
};
std::vector<Second> seconds;  // one per second of the play phase
std::uint64_t playFrom = 0, playTo = 0;
std::atomic<bool> driverFailed{false};

void press(Display* d, KeySym key, int holdMs) {
  const KeyCode code = XKeysymToKeycode(d, key);
  XTestFakeKeyEvent(d, code, True, 0);
  XFlush(d);
  sleepMs(holdMs);
  XTestFakeKeyEvent(d, code, False, 0);
  XFlush(d);
}

// Plays as a user would: past the start-up and level-number screens, then steering for a while
// with a key every 200 ms, then Esc.
void drive() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    driverFailed = true;
    return;
  }
  const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
  sleepMs(2500);
  XTestFakeMotionEvent(d, -1, cx, cy, 0);  // focus follows the pointer without a window manager
  press(d, XK_space, 40);
  sleepMs(1500);
  press(d, XK_space, 40);
  sleepMs(3000);  // the maze fades in

  const KeySym steer[] = {XK_Left, XK_Up, XK_Right, XK_Down};
  playFrom = monotonicMicros();
  std::uint64_t lastTicks = nib::TicksRun();
  double lastCpu = processCpuSeconds(), lastWall = monotonicSeconds();
  for (int s = 0; s < 12; ++s) {
    for (int k = 0; k < 5; ++k) {
      press(d, steer[(s * 5 + k) % 4], 50);
      sleepMs(150);
    }
    const std::uint64_t ticks = nib::TicksRun();
    const double cpu = processCpuSeconds();
    const double wall = monotonicSeconds();
    seconds.push_back({ticks - lastTicks, cpu - lastCpu, wall - lastWall});
    lastWall = wall;
    lastTicks = ticks;
    lastCpu = cpu;
  }
  playTo = monotonicMicros();
  press(d, XK_Escape, 300);
  XCloseDisplay(d);
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

template <typename T>
T percentile(std::vector<T> v, int p) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * p / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const std::uint64_t launched = monotonicMicros();
  // The closing band the game prints is not part of the figures.
  std::fflush(stdout);
  const int out = dup(1), devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);

  nib::WindowStats stats;
  std::thread driver(drive);
  const int code = nib::runInWindow(nib::WindowTitle, nib::GameMain, &stats);
  driver.join();
  std::fflush(stdout);
  dup2(out, 1);
  if (driverFailed) {
    std::printf("game soak: no X display to send keys to\n");
    return code;
  }

  // The start-up screen: the frame published while the game waited for its first key.
  std::size_t startupFrame = 0;
  if (!stats.keys.empty()) {
    const std::uint64_t firstKey = stats.keys.front().taken;
    while (startupFrame < stats.publishTimes.size() &&
           stats.publishTimes[startupFrame] < firstKey) {
      ++startupFrame;
    }
  }
  double startupMs = -1;
  for (std::size_t i = 0; i < stats.presentedFrames.size(); ++i) {
    if (startupFrame > 0 && stats.presentedFrames[i] >= startupFrame) {
      startupMs = static_cast<double>(stats.presentTimes[i] - launched) / 1000.0;
      break;
    }
  }

  // Whole seconds of play only: a catch fades out and in again, with no ticks meanwhile.
  std::vector<double> rates, cpu;
  for (std::size_t i = 1; i + 1 < seconds.size(); ++i) {
    if (seconds[i - 1].ticks > 0 && seconds[i].ticks > 0 && seconds[i + 1].ticks > 0) {
      rates.push_back(static_cast<double>(seconds[i].ticks) / seconds[i].wall);
      cpu.push_back(100 * seconds[i].cpu / seconds[i].wall);
    }
  }
  const double meanRate = mean(rates), meanCpu = mean(cpu);

  // Latency: key event to the first present of a frame published at least half a tick after the
  // program took the key's bytes, so that the tick reading the key had run when it was drawn.
  std::vector<double> latency, toTaken, toPublished, toPresented;
  for (const auto& k : stats.keys) {
    if (k.event < playFrom || k.event > playTo) continue;
    const auto published =
        std::lower_bound(stats.publishTimes.begin(), stats.publishTimes.end(), k.taken + 500);
    if (published == stats.publishTimes.end()) continue;
    const std::uint64_t frame =
        static_cast<std::uint64_t>(published - stats.publishTimes.begin()) + 1;
    for (std::size_t i = 0; i < stats.presentedFrames.size(); ++i) {
      if (stats.presentedFrames[i] >= frame && stats.presentTimes[i] >= k.event) {
        latency.push_back(static_cast<double>(stats.presentTimes[i] - k.event) / 1000.0);
        toTaken.push_back(static_cast<double>(k.taken - k.event) / 1000.0);
        toPublished.push_back(static_cast<double>(*published - k.taken) / 1000.0);
        toPresented.push_back(static_cast<double>(stats.presentTimes[i] - *published) / 1000.0);
        break;
      }
    }
  }
  const double meanLatency = mean(latency);

  std::printf("start to the start-up screen shown: %.0f ms\n", startupMs);
  std::printf(
      "during play (%zu whole seconds): %.1f ticks/s mean, %.0f lowest (goal 1,000, at least "
      "990); whole process %.1f%% of a core (goal under 10%%)\n",
      rates.size(), meanRate, rates.empty() ? 0 : *std::min_element(rates.begin(), rates.end()),
      meanCpu);
  std::printf(
      "input latency, key event to the first frame drawn after the tick that read it: %zu keys, "
      "%.1f ms mean, %.1f ms p90, %.1f ms max (one display frame is 14.3 ms at 70 Hz)\n",
      latency.size(), meanLatency, percentile(latency, 90),
      latency.empty() ? 0 : *std::max_element(latency.begin(), latency.end()));
  using nib::bench::figure;
  figure("start to the start-up screen shown", "-", "%.0f ms", startupMs);
  figure("ticks per second in play (real clock)", "1,000, at least 990", "%.1f mean, %.0f lowest",
         meanRate, rates.empty() ? 0 : *std::min_element(rates.begin(), rates.end()));
  figure("CPU share of the process in play", "under 10% of a core", "%.1f%% of a core", meanCpu);
  figure("input latency, key event to the frame drawn after its tick", "under one display frame",
         "%.1f ms mean, %.1f ms p90", meanLatency, percentile(latency, 90));
  std::printf(
      "  of which: event to the program taking it %.2f ms, to the next frame published %.1f ms, "
      "to that frame presented %.1f ms (means)\n",
      mean(toTaken), mean(toPublished), mean(toPresented));
  return code;
}
