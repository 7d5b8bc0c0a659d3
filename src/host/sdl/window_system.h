// SPDX-License-Identifier: GPL-2.0-or-later
// What the window system and the sound libraries of each system need before SDL starts them
// (window_system_posix.cpp: X11, Wayland, ALSA; window_system_windows.cpp).
#pragma once

namespace nib {

// Before SDL_Init: makes the window system ready for the window's threads and quiet where its
// libraries would print what only alarms a player.
void prepareWindowSystem();

// Before SDL's audio starts: quiets the sound library's own complaints.
void quietAudioLibrary();

}  // namespace nib
