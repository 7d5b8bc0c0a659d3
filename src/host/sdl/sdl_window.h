// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' window: SDL2 shows the display model and feeds key bytes to the machine, while the
// program runs on a thread of its own, as a DOS program ran beside its interrupts.
#pragma once

#include <functional>
#include <string>

#include "host/sdl/window_observer.h"
#include "machine/runner.h"

namespace nib {

// Opens the window, runs `program` on its own thread beside it and returns the exit code once
// the program has ended and the window is closed. What the program left on its text screen and
// any run-time error are printed after the window is gone. Fails with "Cannot open the window"
// when no display can show it. An `observer` sees the presents, frames, keys and audio, for
// measurements.
// `session` records or replays the run; `result`, when given, receives how it ended.
int runInWindow(const std::string& title, const std::function<int()>& program,
                WindowObserver* observer = nullptr, EndScreen endScreen = EndScreen::KeepOnError,
                const RunSession& session = {}, ProgramOutcome* result = nullptr);

// The game's window title; the editor has its own (EditorWindowTitle).
inline constexpr const char* WindowTitle = "Nibblot 2 - Maze Madness";
// Added to the title while a program's last screen waits for a key; plain ASCII, as Xlib sets
// no other title in the C locale the programs run in.
inline constexpr const char* HeldTitleEnding = " - press a key to close";

}  // namespace nib
