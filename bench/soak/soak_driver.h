// SPDX-License-Identifier: GPL-2.0-or-later
// What the soak runs that play the real game share: keys sent through XTEST as a keyboard sends
// them, and the game run in its window while a thread of the soak's own plays it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "game/startup.h"
#include "host/sdl/sdl_window.h"
#include "window_stats.h"

namespace nib::bench {

inline void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline void press(::Display* d, KeySym key, int holdMs) {
  const KeyCode code = XKeysymToKeycode(d, key);
  XTestFakeKeyEvent(d, code, True, 0);
  XFlush(d);
  sleepMs(holdMs);
  XTestFakeKeyEvent(d, code, False, 0);
  XFlush(d);
}

// The X display a second on, once the game's window is up, with the pointer in the middle of
// the screen: focus follows it without a window manager. Null where there is no display.
inline ::Display* openDriverDisplay() {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  sleepMs(1000);
  XTestFakeMotionEvent(d, -1, DisplayWidth(d, DefaultScreen(d)) / 2,
                       DisplayHeight(d, DefaultScreen(d)) / 2, 0);
  XFlush(d);
  return d;
}

// Runs the game in its window while `drive` plays it on a thread; what the game prints (its
// closing band) is kept out of the figures. `gameEnded` is set once the game is over, for the
// driver to stop. The game's exit code.
inline int runGameDriven(void (*drive)(), std::atomic<bool>& gameEnded, WindowStats& stats) {
  std::fflush(stdout);
  const int out = dup(1), devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  std::thread driver(drive);
  const int code = runInWindow(WindowTitle, GameMain, &stats);
  gameEnded = true;
  driver.join();
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
  close(devNull);
  return code;
}

}  // namespace nib::bench
