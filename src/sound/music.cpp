// SPDX-License-Identifier: GPL-2.0-or-later
// FM music: modules of the music table handed to the HSC player, faded and stopped through the
// machine's audio mixer.
#include "sound/music.h"

#include <utility>

#include "host/hsc_player.h"
#include "machine/machine.h"

namespace nib {

void StartMusic(const MusicEntry& module) {
  AudioMixer* audio = machine().audio();
  if (audio == nullptr || module.empty()) return;
  // Parsed here, on the program's thread: the audio thread only plays what it is handed. A
  // module the player refuses is skipped like an empty entry, so the tune that plays goes on.
  std::unique_ptr<MusicSource> music = makeHscMusic(module.block->data(), module.block->size());
  if (!music) return;
  audio->startMusic(std::move(music), machine().hostTime());
}

void FadeOutMusic() {
  if (AudioMixer* audio = machine().audio()) audio->fadeOutMusic(machine().hostTime());
}

void StopMusic() {
  if (AudioMixer* audio = machine().audio()) audio->stopMusic(machine().hostTime());
}

}  // namespace nib
