// SPDX-License-Identifier: GPL-2.0-or-later
// Xvfb, the program under test and screenshots through Xlib.
#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace nib::e2e {

namespace {

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A program that keeps running without ever doing what is waited for (it waits for a close
// that went to a window since gone) uses the processor all along: past this much of the
// timeout, a wait gives up even so.
constexpr int PatienceTimes = 10;
bool outOfPatience(std::chrono::steady_clock::time_point start, int timeoutMs) {
  return std::chrono::steady_clock::now() - start >
         std::chrono::milliseconds(timeoutMs) * PatienceTimes;
}

Window findByTitle(::Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    // A program that ends at once may already have added the held screen's words to its title.
    const bool match = std::string_view(name).starts_with(title);
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = findByTitle(d, children[i], title);
  if (children) XFree(children);
  return found;
}

int ignoreXErrors(::Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

void Screenshot::writePpm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (std::uint32_t p : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                  static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// Xvfb chooses a free display number itself and tells it through a pipe, so tests running side
// by side never share a server.
X11Session::X11Session(int depth) {
  XSetErrorHandler(ignoreXErrors);
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = "1280x1024x" + std::to_string(depth);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  for (int i = 0; i < 100 && !display_; ++i) {
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) sleepMs(50);
  }
  if (display_) XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
}

int X11Session::windowsMapped() {
  int maps = 0;
  XEvent e;
  while (XPending(display_) > 0) {
    XNextEvent(display_, &e);
    if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(display_)) ++maps;
  }
  return maps;
}

X11Session::~X11Session() {
  if (program_ > 0) {
    kill(program_, SIGKILL);
    waitpid(program_, nullptr, 0);
  }
  if (display_) XCloseDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

void X11Session::launch(const std::string& binary, const std::string& workDir,
                        const std::string& stdoutPath,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
  program_ = fork();
  if (program_ == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    if (!stderrPath_.empty()) {
      const int err = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
    }
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Under the sanitizers: the system libraries behind the window (Mesa, D-Bus) are not ours;
    // their leaks and their own locking are left out of the verdict.
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    setenv("TSAN_OPTIONS", "suppressions=" NIB_E2E_TSAN_SUPPRESSIONS, 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : arguments_) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
}

namespace {

// The processor time a process has used so far, in clock ticks; -1 once it cannot be read.
long long cpuTicksOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');  // the name in brackets may hold blanks
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

}  // namespace

// As for the program's end: a start that takes long on a busy machine is waited for while the
// program uses the processor.
Window X11Session::waitForWindow(const std::string& title, int timeoutMs) {
  long long lastTicks = -1;
  const auto start = std::chrono::steady_clock::now();
  for (int idle = 0; idle < timeoutMs && !outOfPatience(start, timeoutMs); idle += 50) {
    const Window w = findByTitle(display_, DefaultRootWindow(display_), title);
    if (w) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable) return w;
    }
    const long long ticks = program_ > 0 ? cpuTicksOf(program_) : -1;
    if (ticks != lastTicks) {
      lastTicks = ticks;
      idle = 0;
    }
    sleepMs(50);
  }
  return 0;
}

std::string X11Session::titleOf(Window w) {
  const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display_, w, name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

bool X11Session::waitForTitleWith(Window w, const std::string& part, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (titleOf(w).find(part) != std::string::npos) return true;
    sleepMs(50);
  }
  return false;
}

Screenshot X11Session::grab(Window w) {
  Screenshot shot;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, w, &a)) return shot;
  XImage* img = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return shot;
  shot.width = a.width;
  shot.height = a.height;
  shot.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      shot.pixels[y * a.width + x] = XGetPixel(img, x, y) & 0xFFFFFF;
    }
  }
  XDestroyImage(img);
  return shot;
}

void X11Session::typeKey(Window w, const std::string& keyName) {
  const std::string cmd = "DISPLAY=" + name_ + " xdotool windowfocus --sync " + std::to_string(w) +
                          " key " + keyName + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
}

void X11Session::holdKey(Window w, const std::string& keyName, int ms) {
  const std::string cmd = "DISPLAY=" + name_ + " xdotool windowfocus --sync " + std::to_string(w) +
                          " keydown " + keyName + " sleep " + std::to_string(ms / 1000.0) +
                          " keyup " + keyName + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
}

void X11Session::resize(Window w, int width, int height) {
  // At the top left, so that the whole window stays on the screen and can be grabbed.
  XMoveResizeWindow(display_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

void X11Session::requestClose(Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &ev);
  XFlush(display_);
}

bool X11Session::running() {
  if (program_ <= 0) return false;
  siginfo_t info{};  // WNOWAIT leaves the exit status for waitForExit
  return waitid(P_PID, static_cast<id_t>(program_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// A busy machine may take long over a program's end; only time in which it makes no progress
// at all counts against the timeout.
int X11Session::waitForExit(int timeoutMs) {
  long long lastTicks = -1;
  const auto start = std::chrono::steady_clock::now();
  for (int idle = 0; idle < timeoutMs && !outOfPatience(start, timeoutMs); idle += 20) {
    int status = 0;
    if (waitpid(program_, &status, WNOHANG) == program_) {
      program_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const long long ticks = cpuTicksOf(program_);
    if (ticks != lastTicks) {
      lastTicks = ticks;
      idle = 0;
    }
    sleepMs(20);
  }
  return -1;
}

}  // namespace nib::e2e
