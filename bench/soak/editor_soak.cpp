// Soak run of the real editor in its window: CPU while it idles on its screen (the cursor marks
// blinking) and while an arrow key is held (30 repeats a second), then Alt-X typed on the X
// server ends it. Figures only; it never fails. Needs an X display and the data directory (the
// first argument). NIBBLOT_PRESENTER and NIB_FLOOR_CPU as for the game soak.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../figure.h"
#include "editor/editor_main.h"
#include "host/sdl/sdl_window.h"
#include "soak_clock.h"
#include "window_stats.h"

namespace {

using namespace nib::bench;

// The editor's own thread, for its share apart from the window and audio threads.
std::atomic<bool> programStarted{false};
// The idle span, for the frame figures (microseconds of CLOCK_MONOTONIC).
std::atomic<std::uint64_t> idleStart{0}, idleEnd{0}, heldStart{0}, heldEnd{0};
double idleShare = 0, heldShare = 0;
std::atomic<bool> programEnded{false};
clockid_t programClock;

int editorProgram() {
  pthread_getcpuclockid(pthread_self(), &programClock);
  programStarted = true;
  const int code = nib::EditorMain();
  programEnded = true;
  return code;
}

// Alt-X on the X server, with the pointer over the centred window (no window manager: the
// focus follows the pointer).
void typeAltX() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, DisplayWidth(d, DefaultScreen(d)) / 2,
                       DisplayHeight(d, DefaultScreen(d)) / 2, 0);
  const KeyCode alt = XKeysymToKeycode(d, XK_Alt_L), x = XKeysymToKeycode(d, XK_x);
  XTestFakeKeyEvent(d, alt, True, 0);
  XTestFakeKeyEvent(d, x, True, 20);
  XTestFakeKeyEvent(d, x, False, 20);
  XTestFakeKeyEvent(d, alt, False, 20);
  XSync(d, False);
  XCloseDisplay(d);
}

// An arrow held down: the key's press repeated 30 times a second, as a keyboard's typematic
// does, then its release.
void holdArrow(double seconds) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  const KeyCode right = XKeysymToKeycode(d, XK_Right);
  const double t0 = monotonicSeconds();
  while (monotonicSeconds() - t0 < seconds) {
    XTestFakeKeyEvent(d, right, True, 0);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::microseconds(33333));
  }
  XTestFakeKeyEvent(d, right, False, 0);
  XSync(d, False);
  XCloseDisplay(d);
}

void measureIdle() {
  while (!programStarted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up and the first frames
  const double seconds = 5;
  const double t0 = monotonicSeconds(), p0 = processCpuSeconds(), c0 = clockSeconds(programClock);
  idleStart = static_cast<std::uint64_t>(t0 * 1e6);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = monotonicSeconds() - t0;
  idleEnd = static_cast<std::uint64_t>(monotonicSeconds() * 1e6);
  const double editorShare = 100 * (clockSeconds(programClock) - c0) / wall;
  const double processShare = 100 * (processCpuSeconds() - p0) / wall;
  std::printf(
      "editor idle on its screen for %.1f s: editor thread %.2f%% of a core, whole process "
      "%.2f%% of a core\n",
      wall, editorShare, processShare);
  idleShare = processShare;
  std::fflush(stdout);
  // Right then moves the cursor along the row; the row wraps, so it keeps moving.
  heldStart = static_cast<std::uint64_t>(monotonicSeconds() * 1e6);
  const double h0 = monotonicSeconds(), hp0 = processCpuSeconds();
  holdArrow(3);
  heldShare = 100 * (processCpuSeconds() - hp0) / (monotonicSeconds() - h0);
  heldEnd = static_cast<std::uint64_t>(monotonicSeconds() * 1e6);
  std::printf("editor with an arrow held for 3 s (30 repeats a second): whole process %.2f%%\n",
              heldShare);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  typeAltX();
  for (int i = 0; i < 500 && !programEnded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!programEnded) {
    std::puts("editor did not end on Alt-X");
    std::fflush(stdout);
    std::_Exit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: editor_soak DATA-DIRECTORY\n");
    return 0;
  }
  std::thread watcher(measureIdle);
  nib::WindowStats stats;
  const int code = nib::runInWindow(nib::EditorWindowTitle, editorProgram, &stats);
  watcher.join();
  auto framesIn = [&stats](std::uint64_t from, std::uint64_t to, double& drawCpu) {
    int frames = 0;
    drawCpu = 0;
    for (std::size_t i = 0; i < stats.presentTimes.size(); ++i) {
      if (stats.presentTimes[i] < from || stats.presentTimes[i] > to) continue;
      ++frames;
      drawCpu += stats.drawCpuMicros[i];
    }
    if (frames > 0) drawCpu /= frames;
    return frames / (static_cast<double>(to - from) / 1e6);
  };
  double idleDraw = 0, heldDraw = 0;
  const double idleRate = framesIn(idleStart, idleEnd, idleDraw);
  const double heldRate = framesIn(heldStart, heldEnd, heldDraw);
  std::printf(
      "presenter: %s %s; frames drawn while idle: %.1f a second (the blink changes 4.4 times a "
      "second), %.0f us CPU each; with the arrow held: %.1f a second, %.0f us each\n",
      stats.presenter.c_str(), stats.renderer.c_str(), idleRate, idleDraw, heldRate, heldDraw);
  const char* floorEnv = std::getenv("NIB_FLOOR_CPU");
  const double floorCpu = floorEnv ? std::atof(floorEnv) : 0;
  const std::string path = "[" + stats.presenter + " " + std::to_string(stats.windowW) + "x" +
                           std::to_string(stats.windowH) + "] ";
  auto fig = [&](const char* what, const char* goal, double cpu, double rate) {
    if (floorCpu > 0) {
      figure((path + what).c_str(), goal, "%.1f%% of a core, %.2f x floor; %.1f presents/s", cpu,
             cpu / floorCpu, rate);
    } else {
      figure((path + what).c_str(), goal, "%.1f%% of a core; %.1f presents/s", cpu, rate);
    }
  };
  fig("editor idle", "2%", idleShare, idleRate);
  fig("editor with an arrow held", "-", heldShare, heldRate);
  std::ifstream in("/proc/self/status");
  std::string line;
  double now = 0, peak = 0;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) now = std::atof(line.c_str() + 6) / 1024;
    if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024;
  }
  figure((path + "editor resident memory (RSS)").c_str(), "40 MiB on the CPU path",
         "%.0f MiB at the end, %.0f MiB peak", now, peak);
  return code;
}
