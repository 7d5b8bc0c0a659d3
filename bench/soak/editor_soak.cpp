// Soak run of the real editor in its window: CPU while it idles on its screen (the cursor marks
// blinking), then Alt-X typed on the X server ends it. Figures only; it never fails. Needs an X
// display and the data directory (the first argument).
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
#include <thread>

#include "../figure.h"
#include "editor/editor_main.h"
#include "platform/sdl/sdl_window.h"
#include "soak_clock.h"

namespace {

using namespace nib::bench;

// The editor's own thread, for its share apart from the window and audio threads.
std::atomic<bool> programStarted{false};
// The idle span, for the frame figures (microseconds of CLOCK_MONOTONIC).
std::atomic<std::uint64_t> idleStart{0}, idleEnd{0};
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
  nib::bench::figure("editor idle: whole process / editor thread", "under 5% of a core",
                     "%.1f%% / %.2f%% of a core", processShare, editorShare);
  std::fflush(stdout);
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
  int frames = 0;
  double drawCpu = 0;
  for (std::size_t i = 0; i < stats.presentTimes.size(); ++i) {
    if (stats.presentTimes[i] < idleStart || stats.presentTimes[i] > idleEnd) continue;
    ++frames;
    drawCpu += stats.drawCpuMicros[i];
  }
  const double span = static_cast<double>(idleEnd - idleStart) / 1e6;
  std::printf(
      "frames drawn while idle: %.1f a second (the blink changes 4.55 times a second), "
      "drawing thread CPU %.0f us a frame\n",
      span > 0 ? frames / span : 0.0, frames > 0 ? drawCpu / frames : 0.0);
  return code;
}
