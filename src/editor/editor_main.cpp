// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and shut-down of the editor around its command loop.
#include "editor/editor_main.h"

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/editor_text.h"
#include "machine/machine.h"
#include "machine/runtime_error.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/data_folder.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

namespace {
constexpr int SoundPort220 = 2;
constexpr int SoundPort240 = 4;
}  // namespace

int EditorMain() {
  randomGenerator().Seed(machine().timeOfDay());
  try {
    loadWorld(1);
  } catch (RuntimeError& e) {
    hintAtDataFolder(e, WorldPaletteFiles[0],
                     "start the editor with \"make edit\" in the source folder, or with "
                     "nibblot2-editor where it is installed");
    throw;
  }
  captureVgaFont();
  saveEditorFont(EditorFontFile);
  SoundCardPresent = ProbeSoundCard(SoundPort220) || ProbeSoundCard(SoundPort240);
  try {
    setEditorMode();
    runEditor();
    waitRetraceStart();
  } catch (const ProgramQuit&) {
    // The window was closed, which ends the editor as Alt-X does: nothing is saved.
  }
  setBiosVideoMode(BiosModeText);
  return 0;
}

}  // namespace nib
