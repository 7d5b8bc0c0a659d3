// SPDX-License-Identifier: GPL-2.0-or-later
// Soak run of the real game in its window: time from start to the start-up screen; CPU share on
// the start-up text screen, the level-number screen, in play and in the pause; ticks and presents
// per second in play with their spread; the input latency from a key event reaching the backend
// to the first frame presented after the tick that read it; the peak resident memory. Figures
// only; it never fails. Needs an X display; runs in the data directory given as its argument.
// NIBBLOT_PRESENTER picks the way frames are presented; NIB_FLOOR_CPU, the floor program's CPU
// share from the same run, adds each share's ratio to it when NIB_FLOOR_SIZE is this window's.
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
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "../figure.h"
#include "floor_share.h"
#include "game/startup.h"
#include "host/sdl/sdl_window.h"
#include "soak_clock.h"
#include "soak_driver.h"
#include "window_stats.h"
#include "world/level.h"

namespace {

using namespace nib::bench;

std::uint64_t monotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Second {
  std::uint64_t ticks;
  double cpu, wall;  // CPU and wall seconds of the span (about one second)
};
std::vector<Second> seconds;  // one per second of the play phase
std::uint64_t playFrom = 0, playTo = 0;
std::atomic<bool> driverFailed{false};

// The process's CPU share over a span of `ms` milliseconds from now.
double cpuShareOver(int ms) {
  const double t0 = monotonicSeconds(), c0 = processCpuSeconds();
  sleepMs(ms);
  return 100 * (processCpuSeconds() - c0) / (monotonicSeconds() - t0);
}
double startupCpu = -1, levelNumberCpu = -1, pauseCpu = -1;
std::uint64_t pauseFrom = 0, pauseTo = 0;
std::atomic<bool> gameEnded{false};

// Plays as a user would: waits on the start-up and level-number screens, then steers for a while
// with a key every 200 ms, pauses, and ends with Esc.
void drive() {
  ::Display* d = openDriverDisplay();
  if (!d) {
    driverFailed = true;
    return;
  }
  startupCpu = cpuShareOver(1500);
  press(d, XK_space, 40);
  sleepMs(400);
  levelNumberCpu = cpuShareOver(1000);
  sleepMs(100);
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
  press(d, XK_p, 40);
  sleepMs(500);
  pauseFrom = monotonicMicros();
  pauseCpu = cpuShareOver(2000);
  pauseTo = monotonicMicros();
  press(d, XK_space, 40);
  sleepMs(300);
  for (int i = 0; i < 10 && !gameEnded; ++i) {
    press(d, XK_Escape, 300);
    sleepMs(700);
  }
  XCloseDisplay(d);
}

// The resident memory now or at its peak (the field VmRSS or VmHWM), MiB.
double residentMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  }
  return 0;
}

// Microseconds of the clock as milliseconds.
double ms(std::uint64_t micros) {
  return static_cast<double>(micros) / 1000.0;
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
  nib::WindowStats stats;
  const int code = nib::bench::runGameDriven(drive, gameEnded, stats);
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
      startupMs = ms(stats.presentTimes[i] - launched);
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
        latency.push_back(ms(stats.presentTimes[i] - k.event));
        toTaken.push_back(ms(k.taken - k.event));
        toPublished.push_back(ms(*published - k.taken));
        toPresented.push_back(ms(stats.presentTimes[i] - *published));
        break;
      }
    }
  }
  const double meanLatency = mean(latency);

  // Presents in play: how many a second and how evenly spaced.
  std::vector<double> intervals;
  std::size_t presents = 0;
  for (std::size_t i = 0; i < stats.presentTimes.size(); ++i) {
    const std::uint64_t t = stats.presentTimes[i];
    if (t < playFrom || t > playTo) continue;
    ++presents;
    if (i > 0 && stats.presentTimes[i - 1] >= playFrom)
      intervals.push_back(ms(t - stats.presentTimes[i - 1]));
  }
  const double presentRate = static_cast<double>(presents) / (ms(playTo - playFrom) / 1000);
  double sd = 0;
  const double meanInterval = mean(intervals);
  for (double v : intervals) sd += (v - meanInterval) * (v - meanInterval);
  sd = intervals.empty() ? 0 : std::sqrt(sd / static_cast<double>(intervals.size()));
  // A retrace whose frame showed nothing new presents nothing: the spread of the others apart.
  std::vector<double> single;
  for (double v : intervals) {
    if (v < 1.5 * 1000.0 / 70) single.push_back(v);
  }
  double sdSingle = 0;
  const double meanSingle = mean(single);
  for (double v : single) sdSingle += (v - meanSingle) * (v - meanSingle);
  sdSingle = single.empty() ? 0 : std::sqrt(sdSingle / static_cast<double>(single.size()));
  std::vector<double> drawInPlay;
  for (std::size_t i = 0; i < stats.presentTimes.size(); ++i) {
    if (stats.presentTimes[i] >= playFrom && stats.presentTimes[i] <= playTo)
      drawInPlay.push_back(stats.drawCpuMicros[i]);
  }

  std::size_t pausePresents = 0;
  for (std::uint64_t t : stats.presentTimes) pausePresents += t >= pauseFrom && t <= pauseTo;
  const double pauseRate = static_cast<double>(pausePresents) / (ms(pauseTo - pauseFrom) / 1000);
  const std::string path = "[" + stats.presenter + " " + std::to_string(stats.windowW) + "x" +
                           std::to_string(stats.windowH) + "] ";
  const double floorCpu = nib::bench::floorCpuFor(stats.windowW, stats.windowH);
  auto share = [floorCpu](double percent) {
    char text[64];
    if (floorCpu > 0) {
      std::snprintf(text, sizeof text, "%.1f%% of a core, %.2f x floor", percent,
                    percent / floorCpu);
    } else {
      std::snprintf(text, sizeof text, "%.1f%% of a core", percent);
    }
    return std::string(text);
  };
  std::printf("presenter: %s %s\n", stats.presenter.c_str(), stats.renderer.c_str());
  std::printf("start to the start-up screen shown: %.0f ms\n", startupMs);
  std::printf(
      "CPU on the start-up screen %.1f%%, on the level-number screen %.1f%%, paused %.1f%%\n",
      startupCpu, levelNumberCpu, pauseCpu);
  std::printf(
      "during play (%zu whole seconds): %.1f ticks/s mean, %.0f lowest; whole process %.1f%% of a "
      "core; %.1f presents/s, interval sd %.2f ms (%.2f ms without the %zu retraces that showed "
      "nothing new); whole present %.0f us mean CPU\n",
      rates.size(), meanRate, rates.empty() ? 0 : *std::min_element(rates.begin(), rates.end()),
      meanCpu, presentRate, sd, sdSingle, intervals.size() - single.size(), mean(drawInPlay));
  std::printf(
      "input latency, key event to the first frame drawn after the tick that read it: %zu keys, "
      "%.1f ms mean, %.1f ms p90, %.1f ms max (one display frame is 14.3 ms at 70 Hz)\n",
      latency.size(), meanLatency, percentile(latency, 90),
      latency.empty() ? 0 : *std::max_element(latency.begin(), latency.end()));
  std::printf(
      "  of which: event to the program taking it %.2f ms, to the next frame published %.1f ms, "
      "to that frame presented %.1f ms (means)\n",
      mean(toTaken), mean(toPublished), mean(toPresented));
  using nib::bench::figure;
  auto fig = [&path](const char* what, const char* goal, const std::string& value) {
    figure((path + what).c_str(), goal, "%s", value.c_str());
  };
  char text[96];
  fig("start to the start-up screen shown", "-",
      std::to_string(static_cast<int>(startupMs)) + " ms");
  std::snprintf(text, sizeof text, "%.1f mean, %.0f lowest", meanRate,
                rates.empty() ? 0 : *std::min_element(rates.begin(), rates.end()));
  fig("ticks per second in play (real clock)", "at least 990, lowest 985", text);
  fig("CPU of the process in play", "1.5 x floor", share(meanCpu));
  fig("CPU on the start-up text screen", "0.1 x floor", share(startupCpu));
  fig("CPU on the level-number screen", "2%", share(levelNumberCpu));
  std::snprintf(text, sizeof text, "; %.1f presents/s", pauseRate);
  fig("CPU in the pause (palette pulse)", "-", share(pauseCpu) + text);
  std::snprintf(text, sizeof text, "%.1f a second, sd %.2f ms (%.2f ms, %zu skips apart)",
                presentRate, sd, sdSingle, intervals.size() - single.size());
  fig("presents in play", "70.0, sd 0.5 ms", text);
  std::snprintf(text, sizeof text, "%.0f us mean", mean(drawInPlay));
  fig("whole present in play, swap included (CPU)", "-", text);
  std::snprintf(text, sizeof text, "%.1f ms mean, %.1f ms p90", meanLatency,
                percentile(latency, 90));
  fig("key -> changed frame in play", "10 ms mean", text);
  std::vector<double> late(stats.wakeLateMicros.begin(), stats.wakeLateMicros.end());
  std::snprintf(text, sizeof text, "%.0f us mean, %.0f us p99, %.0f us max of %zu", mean(late),
                percentile(late, 99),
                late.empty() ? 0 : *std::max_element(late.begin(), late.end()), late.size());
  fig("program thread's sleeps, wake after the due time", "-", text);
  std::snprintf(text, sizeof text, "%.0f MiB at the end, %.0f MiB peak", residentMiB("VmRSS:"),
                residentMiB("VmHWM:"));
  fig("resident memory (RSS)", "40 MiB on the CPU path", text);
  return code;
}
