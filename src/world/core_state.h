// SPDX-License-Identifier: GPL-2.0-or-later
// The program-wide state below the two programs, in one reset: the machine services (keyboard,
// pixel writers, heap model, text), the world resources and the sound card, the level set, and
// the world's maps, random generator, pause hook and saved palette.
#pragma once

namespace nib {

// Every such state back to how a program finds it at its start. For tests and for tools that
// run several games in one process.
void resetCoreState();

}  // namespace nib
