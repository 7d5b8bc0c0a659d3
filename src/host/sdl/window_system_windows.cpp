// SPDX-License-Identifier: GPL-2.0-or-later
// The window system on Windows: SDL's own drivers need nothing before they start, and its sound
// libraries print nothing of their own.
#include "host/sdl/window_system.h"

namespace nib {

void prepareWindowSystem() {}

void quietAudioLibrary() {}

}  // namespace nib
