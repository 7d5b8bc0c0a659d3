// SPDX-License-Identifier: GPL-2.0-or-later
// Soak run of the real game's pace: plays a data set whose levels are one straight corridor of
// Food each (bench/pace.sh makes it), holding the way on, and measures ticks per second over all
// the play (mean and the lowest whole second) and how long each corridor took, as a player's
// clock sees it; also each thread's CPU share in play. Figures only; it never fails. Needs an X
// display; runs in the data directory given as its argument. NIB_PACE_LABEL names the run
// ("alone", "beside the load") in the figures.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../figure.h"
#include "game/startup.h"
#include "host/sdl/sdl_window.h"
#include "soak_clock.h"
#include "soak_driver.h"
#include "window_stats.h"
#include "world/level.h"

namespace {

using nib::bench::monotonicSeconds;
using nib::bench::openDriverDisplay;
using nib::bench::press;
using nib::bench::sleepMs;

struct Sample {
  double time;
  std::uint64_t ticks;
};
std::vector<Sample> samples;  // every 10 ms from the first level on
std::atomic<bool> gameEnded{false}, driverFailed{false};

// What a thread has used: CPU seconds as the scheduler counts them (nanoseconds, not ticks, so
// that a small share is seen) and the times it was put on a processor: its wakes, near enough.
struct ThreadUse {
  double cpu = 0;
  double runs = 0;
};

// Each thread's name and use, from /proc.
std::map<std::string, ThreadUse> threadCpu() {
  std::map<std::string, ThreadUse> use;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return use;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(task + "/comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream sched(task + "/schedstat");
    double runNs = 0, waitNs = 0, runs = 0;
    if (!(sched >> runNs >> waitNs >> runs)) continue;
    // The main thread is the window's; the unnamed other carries the program's name too.
    if (std::atoi(e->d_name) == getpid()) {
      name = "window";
    } else if (name == program_invocation_short_name) {
      name = "program";
    }
    use[name].cpu += runNs / 1e9;
    use[name].runs += runs;
  }
  closedir(dir);
  return use;
}
std::map<std::string, ThreadUse> cpuAtStart, cpuAtEnd;
double cpuFrom = 0, cpuTo = 0;

// Starts each level (a key on its number screen), then holds the way on along the corridor.
void drive() {
  pthread_setname_np(pthread_self(), "soak driver");
  ::Display* d = openDriverDisplay();
  if (!d) {
    driverFailed = true;
    return;
  }
  std::uint64_t lastTicks = nib::TicksRun();
  double lastMove = monotonicSeconds(), lastKey = 0;
  bool steered = false;
  while (!gameEnded) {
    sleepMs(10);
    const double now = monotonicSeconds();
    const std::uint64_t ticks = nib::TicksRun();
    samples.push_back({now, ticks});
    if (ticks != lastTicks) {
      if (!steered) {
        if (cpuFrom == 0) {
          cpuFrom = now;
          cpuAtStart = threadCpu();
        }
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Right), True, 0);
        XFlush(d);
        steered = true;
      }
      lastMove = now;
    } else if (now - lastMove > 0.3) {
      if (steered) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Right), False, 0);
        XFlush(d);
        steered = false;
        if (cpuTo == 0) {
          cpuTo = now;
          cpuAtEnd = threadCpu();
        }
      }
      // Between runs: the number screen, the fades, and at last the closing screen all end or
      // wait for a key.
      if (now - lastKey > 0.7) {
        press(d, XK_Return, 40);
        lastKey = monotonicSeconds();
      }
    }
    lastTicks = ticks;
  }
  XCloseDisplay(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const char* labelEnv = std::getenv("NIB_PACE_LABEL");
  const std::string label = labelEnv ? labelEnv : "alone";
  nib::WindowStats stats;
  const int code = nib::bench::runGameDriven(drive, gameEnded, stats);
  if (driverFailed) {
    std::printf("pace soak: no X display to send keys to\n");
    return code;
  }

  // Runs: spans in which the tick count kept moving from one sample to the next.
  struct Run {
    std::size_t from, to;  // sample indices: the last still one before, the first still after
  };
  std::vector<Run> runs;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].ticks == samples[i - 1].ticks) continue;
    // A stall of the program (or of this sampler) inside a corridor does not end it: the level
    // is over only when the ticks stand still as long as the driver waits before a key.
    if (!runs.empty() && samples[i - 1].time - samples[runs.back().to].time < 0.25) {
      runs.back().to = i;
    } else {
      runs.push_back({i - 1, i});
    }
  }
  std::vector<double> corridorSeconds, secondRates;
  double runTime = 0;
  std::uint64_t runTicks = 0;
  for (const Run& r : runs) {
    const double span = samples[r.to].time - samples[r.from].time;
    if (span < 1) continue;  // not a corridor: a stray moment of ticks
    corridorSeconds.push_back(span);
    if (r.to > r.from + 2) {
      runTime += samples[r.to - 1].time - samples[r.from + 1].time;
      runTicks += samples[r.to - 1].ticks - samples[r.from + 1].ticks;
    }
    // Whole seconds inside the run, one after another: from the first sample that saw the ticks
    // move to the last before they stopped, so that no second holds the run's start or end.
    std::size_t start = r.from + 1;
    for (std::size_t i = start; i < r.to; ++i) {
      if (samples[i].time - samples[start].time >= 1.0) {
        secondRates.push_back(static_cast<double>(samples[i].ticks - samples[start].ticks) /
                              (samples[i].time - samples[start].time));
        start = i;
      }
    }
  }
  std::sort(corridorSeconds.begin(), corridorSeconds.end());
  const double meanRate = runTime > 0 ? static_cast<double>(runTicks) / runTime : 0;
  const double lowest =
      secondRates.empty() ? 0 : *std::min_element(secondRates.begin(), secondRates.end());
  const double median = corridorSeconds.empty() ? 0 : corridorSeconds[corridorSeconds.size() / 2];
  std::printf("%s: %zu corridors, %.1f s of play: %.1f ticks/s mean, %.0f lowest second\n",
              label.c_str(), corridorSeconds.size(), runTime, meanRate, lowest);
  std::printf("  corridor times:");
  for (double s : corridorSeconds) std::printf(" %.2f", s);
  std::printf(" s\n");
  const double span = cpuTo - cpuFrom;
  if (span > 0) {
    std::printf("  CPU and wakes in the first corridor, per thread:");
    double total = 0;
    for (const auto& [name, end] : cpuAtEnd) {
      const auto start = cpuAtStart.find(name);
      const ThreadUse from = start == cpuAtStart.end() ? ThreadUse{} : start->second;
      const double used = end.cpu - from.cpu, wakes = (end.runs - from.runs) / span;
      total += used;
      if (used > 0) std::printf(" %s %.2f%% %.0f/s;", name.c_str(), 100 * used / span, wakes);
      if (name == "program") {
        nib::bench::figure(("pace " + label + ": program thread in play").c_str(),
                           "0.3% of a core, 150 wakes/s", "%.2f%% of a core, %.0f wakes/s",
                           100 * used / span, wakes);
      }
    }
    std::printf(" all %.2f%%\n", 100 * total / span);
  }
  using nib::bench::figure;
  figure(("pace " + label + ": ticks per second in play, mean / lowest second").c_str(),
         "995 / 980 beside the load", "%.1f / %.0f over %.0f s", meanRate, lowest, runTime);
  figure(("pace " + label + ": corridor cleared in (median of " +
          std::to_string(corridorSeconds.size()) + ")")
             .c_str(),
         "within 3% of alone", "%.2f s", median);
  return code;
}
