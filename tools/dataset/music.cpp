// SPDX-License-Identifier: GPL-2.0-or-later
// The three FM tunes: text scores in data/music compiled to HSC modules.
#include <array>

#include "dataset.h"
#include "music_score.h"

namespace nib::dataset {

void makeMusic(const Context& ctx) {
  // Two level tunes and the power-mode tune, by the names the game loads.
  const std::array<std::pair<const char*, const char*>, 3> tunes = {{
      {"adthelib.score", "ADTHELIB.HSC"},
      {"wvbombe.score", "WVBOMBE.HSC"},
      {"fight.score", "FIGHT.HSC"},
  }};
  for (const auto& [source, module] : tunes) {
    const std::filesystem::path path = ctx.sources / "music" / source;
    writeFileIfChanged(ctx.out / module, compileScore(readSource(path), path.string()));
  }
}

}  // namespace nib::dataset
