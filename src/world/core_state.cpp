// SPDX-License-Identifier: GPL-2.0-or-later
// Each module owns its state and its reset; this is the one list of them.
#include "world/core_state.h"

#include "level/maze.h"
#include "machine/dos_file.h"
#include "machine/heap_model.h"
#include "screen/font.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/bonus.h"
#include "world/distance_map.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

void resetCoreState() {
  resetKeyboardState();
  resetPixelProcs();
  resetTextState();
  // The world's blocks are let go before the heap model forgets them.
  resetWorld();
  resetHeapModel();
  resetSoundCard();
  resetLevelSet();
  resetDistanceMaps();
  resetRandom();
  resetPauseHook();
  resetSavedPalette();
  resetPendingError();
  resetFileFaults();
}

}  // namespace nib
