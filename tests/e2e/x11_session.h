// A private X server (Xvfb) with the real program in a window on it, for end-to-end tests.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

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

class X11Session {
 public:
  X11Session();  // starts Xvfb on a free display number
  ~X11Session();

  bool ok() const { return display_ != nullptr; }
  const std::string& displayName() const { return name_; }

  // Starts `binary` in `workDir` with this display; its standard output goes to `stdoutPath`.
  // `environment` adds or replaces variables (SDL's audio driver is "dummy" unless set there).
  void launch(const std::string& binary, const std::string& workDir, const std::string& stdoutPath,
              const std::vector<std::pair<std::string, std::string>>& environment = {});
  // The next launch sends the program's standard error to this file (empty: left as it is).
  void captureStderr(const std::string& path) { stderrPath_ = path; }
  // Waits for a top-level window with this title; 0 when none came in time.
  Window waitForWindow(const std::string& title, int timeoutMs);
  Screenshot grab(Window w);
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
  // Waits for the program to end; its exit code, or -1 on a timeout or a crash.
  int waitForExit(int timeoutMs);

 private:
  pid_t server_ = -1;
  pid_t program_ = -1;
  std::string name_;
  std::string stderrPath_;
  ::Display* display_ = nullptr;
};

}  // namespace nib::e2e
