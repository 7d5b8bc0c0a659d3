// SPDX-License-Identifier: GPL-2.0-or-later
// NIBBLOT.VEL: the ten levels compiled from their text sources in data/levels/ by the level
// tool's compiler, refused when the level check finds an error in one of them.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset.h"
#include "level/level_file.h"
#include "level/maze.h"
#include "levels/level_check.h"
#include "levels/level_tool.h"

namespace nib::dataset {

void makeLevels(const Context& ctx) {
  const std::filesystem::path dir = ctx.sources / "levels";
  const LevelSet set = levels::compileDirectory(dir.string());
  for (int n = 0; n < LevelCount; ++n) {
    for (const levels::Finding& f : levels::checkLevel(set[n])) {
      if (f.error) {
        throw std::runtime_error((dir / levels::sourceName(n)).string() + ": level " +
                                 std::to_string(n + 1) + ": " + f.text);
      }
    }
  }
  std::vector<std::uint8_t> file(LevelFileSize);
  std::memcpy(file.data(), LevelFileHeader.data(), LevelFileHeaderSize);
  std::memcpy(file.data() + LevelFileHeaderSize, set.data(), sizeof set);
  writeFileIfChanged(ctx.out / "NIBBLOT.VEL", file);
}

}  // namespace nib::dataset
