// SPDX-License-Identifier: GPL-2.0-or-later
// Key -> visible change, measured from outside the program as a player meets it: the probe starts
// the real program, sends a key through XTest and grabs the program's window with XShm in a tight
// loop until the picture changes the way the key makes it change. It prints the mean and range
// for each case and the grab loop's own period (the method's resolution). Figures only; it never
// fails. Needs an X display with XTest and MIT-SHM; each run wants a display of its own.
// Usage: key_probe game|editor PROGRAM DATA_DIR
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "../figure.h"
#include "soak_clock.h"

namespace {

using nib::bench::monotonicSeconds;

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The largest mapped top-level window: on a display of its own, the program's.
Window findWindow(Display* d) {
  Window root, parent, *children = nullptr, best = 0;
  unsigned n = 0;
  int bestArea = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (a.width * a.height > bestArea && a.width >= 320) {
      bestArea = a.width * a.height;
      best = children[i];
    }
  }
  if (children) XFree(children);
  return best;
}

// A window's picture grabbed through shared memory, and what changed since the last grab.
class Grabber {
 public:
  Grabber(Display* d, Window w) : d_(d), w_(w) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    image_ = XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    shm_.shmid = shmget(
        IPC_PRIVATE,
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height),
        IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(d, &shm_);
    XSync(d, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    bytes_ =
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height);
  }
  ~Grabber() {
    XShmDetach(d_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  }
  int width() const { return image_->width; }
  int height() const { return image_->height; }

  // Grabs and answers the share of pixels (0..1) that differ from the previous grab.
  double grab() {
    XShmGetImage(d_, w_, image_, 0, 0, AllPlanes);
    ++grabs_;
    const auto* now = reinterpret_cast<const std::uint32_t*>(image_->data);
    const std::size_t pixels = bytes_ / 4;
    if (last_.size() != pixels) {
      last_.assign(now, now + pixels);
      return 1;
    }
    std::size_t changed = 0, darker = 0, brighter = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
      if (now[i] == last_[i]) continue;
      ++changed;
      const std::uint32_t a = now[i], b = last_[i];
      const bool down = (a & 0xff) <= (b & 0xff) && (a & 0xff00) <= (b & 0xff00) &&
                        (a & 0xff0000) <= (b & 0xff0000);
      darker += down;
      brighter += !down;
    }
    std::memcpy(last_.data(), now, bytes_);
    darker_ = static_cast<double>(darker) / static_cast<double>(pixels);
    brighter_ = static_cast<double>(brighter) / static_cast<double>(pixels);
    return static_cast<double>(changed) / static_cast<double>(pixels);
  }
  // Of the last grab's pixels: the share that went darker (or stayed in a channel), and the
  // share that went brighter in some channel.
  double darker() const { return darker_; }
  double brighter() const { return brighter_; }
  std::uint64_t grabs() const { return grabs_; }

 private:
  Display* d_;
  Window w_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  std::size_t bytes_ = 0;
  std::vector<std::uint32_t> last_;
  std::uint64_t grabs_ = 0;
  double darker_ = 0, brighter_ = 0;
};

void key(Display* d, KeySym sym, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, 0);
  XFlush(d);
}

// Grabs until the picture has held still for `quietMs` (or `limitMs` passed).
void waitQuiet(Grabber& g, int quietMs, int limitMs) {
  const double start = monotonicSeconds();
  double still = start;
  while (monotonicSeconds() - start < limitMs / 1000.0) {
    if (g.grab() > 0) still = monotonicSeconds();
    if (monotonicSeconds() - still >= quietMs / 1000.0) return;
  }
}

// Grabs until a change of at least `share` of the pixels, answering the seconds from `from`
// (negative when none came within `limitMs`).
double untilChange(Grabber& g, double from, double share, int limitMs) {
  while (monotonicSeconds() - from < limitMs / 1000.0) {
    if (g.grab() >= share) return monotonicSeconds() - from;
  }
  return -1;
}

// The same for a fade toward black: at least `share` of the pixels darker, almost none brighter
// (the play's own palette rotation moves colours both ways).
double untilDarker(Grabber& g, double from, double share, int limitMs) {
  while (monotonicSeconds() - from < limitMs / 1000.0) {
    g.grab();
    if (g.darker() >= share && g.brighter() < 0.002) return monotonicSeconds() - from;
  }
  return -1;
}

struct Series {
  std::string what, goal;
  std::vector<double> ms;
};

void report(const Series& s, double resolutionMs) {
  if (s.ms.empty()) {
    std::printf("%s: no change seen\n", s.what.c_str());
    return;
  }
  const double mean =
      std::accumulate(s.ms.begin(), s.ms.end(), 0.0) / static_cast<double>(s.ms.size());
  const auto [lo, hi] = std::minmax_element(s.ms.begin(), s.ms.end());
  std::printf("%s: %zu keys, %.1f ms mean, %.1f .. %.1f ms (grab every %.2f ms)\n", s.what.c_str(),
              s.ms.size(), mean, *lo, *hi, resolutionMs);
  nib::bench::figure(("key -> visible change from outside, " + s.what).c_str(), s.goal.c_str(),
                     "%.1f ms mean, %.1f .. %.1f ms; grab every %.2f ms", mean, *lo, *hi,
                     resolutionMs);
}

pid_t launch(const char* program, const char* dataDir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dataDir) != 0) _exit(127);
    const int null = open("/dev/null", 1);
    dup2(null, 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

Window waitForWindow(Display* d, double seconds) {
  const double start = monotonicSeconds();
  while (monotonicSeconds() - start < seconds) {
    if (Window w = findWindow(d)) return w;
    sleepMs(20);
  }
  return 0;
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: key_probe game|editor PROGRAM DATA_DIR\n");
    return 2;
  }
  const std::string which = argv[1];
  Display* d = XOpenDisplay(nullptr);
  if (!d || !XShmQueryExtension(d)) {
    std::printf("key probe: no X display with MIT-SHM\n");
    return 0;
  }
  const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
  std::vector<Series> series;
  double grabSeconds = 0;
  std::uint64_t grabs = 0;
  auto session = [&](const std::function<void(Grabber&)>& steps) {
    const pid_t pid = launch(argv[2], argv[3]);
    const Window w = waitForWindow(d, 10);
    if (w == 0) {
      end(pid);
      return;
    }
    XTestFakeMotionEvent(d, -1, cx, cy, 0);  // focus follows the pointer without a manager
    XFlush(d);
    Grabber g(d, w);
    const double start = monotonicSeconds();
    const std::uint64_t before = g.grabs();
    steps(g);
    grabSeconds += monotonicSeconds() - start;
    grabs += g.grabs() - before;
    end(pid);
  };

  if (which == "game") {
    series = {{"level-number screen (key to the maze)", "-", {}},
              {"pause in play (P to the first fade step)", "10 ms mean", {}}};
    for (int run = 0; run < 5; ++run) {
      session([&](Grabber& g) {
        waitQuiet(g, 500, 5000);  // the start-up screen
        key(d, XK_space, true);
        key(d, XK_space, false);
        untilChange(g, monotonicSeconds(), 0.05, 2000);
        waitQuiet(g, 400, 3000);  // the level-number screen, still
        const double sent = monotonicSeconds();
        key(d, XK_Return, true);
        const double t = untilChange(g, sent, 0.001, 1000);
        key(d, XK_Return, false);
        if (t >= 0) series[0].ms.push_back(t * 1000);
        sleepMs(3000);  // the maze fades in; play begins
        for (int p = 0; p < 3; ++p) {
          // The pause's first step darkens the pixels of the colours it fades, and only those.
          g.grab();
          const double at = monotonicSeconds();
          key(d, XK_p, true);
          const double tp = untilDarker(g, at, 0.005, 1000);
          key(d, XK_p, false);
          if (tp >= 0) series[1].ms.push_back(tp * 1000);
          sleepMs(300);
          key(d, XK_Return, true);
          key(d, XK_Return, false);
          sleepMs(400);
        }
      });
    }
  } else {
    series = {{"editor cursor (arrow to the mark moved)", "8 ms mean", {}}};
    session([&](Grabber& g) {
      sleepMs(1000);
      for (int k = 0; k < 20; ++k) {
        // Just after a blink change, so that the next one is 200 ms away.
        untilChange(g, monotonicSeconds(), 0.00001, 1000);
        sleepMs(10);
        g.grab();
        const KeySym arrow = k % 2 ? XK_Left : XK_Right;
        const double sent = monotonicSeconds();
        key(d, arrow, true);
        const double t = untilChange(g, sent, 0.00001, 150);
        key(d, arrow, false);
        if (t >= 0) series[0].ms.push_back(t * 1000);
        sleepMs(100);
      }
    });
  }
  const double resolution = grabs ? 1000 * grabSeconds / static_cast<double>(grabs) : 0;
  for (const Series& s : series) report(s, resolution);
  XCloseDisplay(d);
  return 0;
}
