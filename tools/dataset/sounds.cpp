// SPDX-License-Identifier: GPL-2.0-or-later
// The six sound effects, each synthesised from its parameter file in data/sounds/; a copy of
// each goes to the previews to listen to.
#include <array>

#include "dataset.h"
#include "sound_synth.h"

namespace nib::dataset {

void makeSounds(const Context& ctx) {
  static constexpr std::array<const char*, 6> names = {"DEADDOG", "HEREDOG", "NIII",
                                                       "TRI5",    "HAPPY",   "BIGROARS"};
  for (const char* name : names) {
    const SynthSound sound = synthesiseSound(ctx.sources / "sounds" / (std::string(name) + ".txt"));
    const std::vector<std::uint8_t> wav = waveFile(sound);
    writeFileIfChanged(ctx.out / (std::string(name) + ".WAV"), wav);
    writeFileIfChanged(ctx.previews / "sounds" / (std::string(name) + ".WAV"), wav);
  }
}

}  // namespace nib::dataset
