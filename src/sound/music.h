// SPDX-License-Identifier: GPL-2.0-or-later
// FM music: HSC modules kept whole in memory, started, faded and stopped on the FM chip.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace nib {

// One module file as loaded (an entry of the world's music table); empty when not loaded.
struct MusicEntry {
  std::shared_ptr<const std::vector<std::uint8_t>> block;
  std::uint16_t size = 0;  // the file's length, low 16 bits
  bool empty() const { return !block || size == 0; }
};

// Any music stops; this module starts from its beginning at full volume and repeats until the
// next call. An empty entry, a module the player refuses or a machine without audio output:
// nothing starts.
void StartMusic(const MusicEntry& module);
// One volume step down per player update (about 18.2 a second), 63 steps to silence; the
// player goes on. Harmless when nothing plays.
void FadeOutMusic();
// Stops the music and silences the chip. Harmless when nothing plays.
void StopMusic();

}  // namespace nib
