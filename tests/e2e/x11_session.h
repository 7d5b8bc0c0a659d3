// SPDX-License-Identifier: GPL-2.0-or-later
// A private X server (Xvfb) with the real program in a window on it, for end-to-end tests.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nib::e2e {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
  void writePpm(const std::string& path) const;
};

// Where the programs' 4:3 picture lies in a screenshot of their window: letterboxed, centred.
struct PictureRect {
  int left, top, width, height;
};
inline PictureRect pictureIn(const Screenshot& s) {
  int w = s.width, h = s.height;
  if (w * 3 > h * 4) {
    w = h * 4 / 3;
  } else {
    h = w * 3 / 4;
  }
  return {(s.width - w) / 2, (s.height - h) / 2, w, h};
}

// A part of a screenshot, half-open, in window pixels.
struct Area {
  int x0, y0, x1, y1;
};

// The part of the window a text cell range covers, inside the letterboxed 4:3 picture, two
// pixels inside the cells, clear of the blend at their edges.
inline Area textArea(const Screenshot& s, int col0, int row0, int col1, int row1) {
  const PictureRect p = pictureIn(s);
  return {p.left + col0 * p.width / 80 + 2, p.top + row0 * p.height / 25 + 2,
          p.left + col1 * p.width / 80 - 2, p.top + row1 * p.height / 25 - 2};
}

// How many pixels of the area (clipped to the screenshot) `pred` holds for.
template <typename F>
int countPixels(const Screenshot& s, const Area& a, F pred) {
  int n = 0;
  for (int y = std::max(a.y0, 0); y < std::min(a.y1, s.height); ++y) {
    for (int x = std::max(a.x0, 0); x < std::min(a.x1, s.width); ++x) n += pred(s.at(x, y)) ? 1 : 0;
  }
  return n;
}

class X11Session {
 public:
  // Starts Xvfb on a free display number, its screen `depth` bits a pixel.
  explicit X11Session(int depth = 24);
  ~X11Session();

  bool ok() const { return display_ != nullptr; }
  const std::string& displayName() const { return name_; }

  // Starts `binary` in `workDir` with this display; its standard output goes to `stdoutPath`.
  // `environment` adds or replaces variables (SDL's audio driver is "dummy" unless set there).
  void launch(const std::string& binary, const std::string& workDir, const std::string& stdoutPath,
              const std::vector<std::pair<std::string, std::string>>& environment = {});
  // The next launch sends the program's standard error to this file (empty: left as it is).
  void captureStderr(const std::string& path) { stderrPath_ = path; }
  // The launches from now on pass these arguments to the program (none unless set).
  void setArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
  // Waits for a top-level window whose title starts with this; 0 once none came in `timeoutMs` in
  // which the program used no processor time, or in ten times that in all.
  Window waitForWindow(const std::string& title, int timeoutMs);
  // The window's title as the window manager reads it (_NET_WM_NAME, UTF-8).
  std::string titleOf(Window w);
  // Waits up to `timeoutMs` for the title to hold `part`; false if it never did.
  bool waitForTitleWith(Window w, const std::string& part, int timeoutMs = 20000);
  // Top-level windows shown since the last call.
  int windowsMapped();
  Screenshot grab(Window w);
  // The first screenshot of `w` for which `done` holds, or the last one taken in `timeoutMs`.
  template <typename F>
  Screenshot grabWhen(Window w, F&& done, int timeoutMs = 20000) {
    Screenshot s;
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      s = grab(w);
      if (s.width > 0 && done(s)) break;
      usleep(50000);
    }
    return s;
  }
  // Whether the program is still running (false once it ended or was never started).
  bool running();
  // Sends keys through the XTEST extension (via xdotool) to the focused window.
  void typeKey(Window w, const std::string& keyName);
  // Holds a key down for `ms` milliseconds, as a player does, then lets it go.
  void holdKey(Window w, const std::string& keyName, int ms);
  // Resizes the window as a user dragging its border would.
  void resize(Window w, int width, int height);
  // Asks the window to close as a window manager does.
  void requestClose(Window w);
  // Waits for the program to end; its exit code, or -1 on a crash or once it has gone
  // `timeoutMs` without using any processor time (a slow end on a busy machine is waited for),
  // or ten times that in all.
  int waitForExit(int timeoutMs);

 private:
  pid_t server_ = -1;
  pid_t program_ = -1;
  std::string name_;
  std::string stderrPath_;
  std::vector<std::string> arguments_;
  ::Display* display_ = nullptr;
};

}  // namespace nib::e2e
