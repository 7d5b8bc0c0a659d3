// SPDX-License-Identifier: GPL-2.0-or-later
// The data set's names and the wrong-folder hint.
#include "world/data_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "level/level_file.h"
#include "world/world_resources.h"

namespace nib {

namespace {

bool holdsAnyDataFile() {
  for (const char* name : {"NIBBLOT.VEL", "NIBBLOT.FNT", "SCREEN.CEL", "dos.fnt"}) {
    if (fileExists(name)) return true;
  }
  for (int w = 0; w < 2; ++w) {
    const auto i = static_cast<std::size_t>(w);
    if (fileExists(WorldPaletteFiles[i]) || fileExists(WorldTileFiles[i])) return true;
    for (const char* name : WorldBackgroundFiles[i]) {
      if (fileExists(name)) return true;
    }
  }
  for (const char* name : WorldSoundFiles) {
    if (fileExists(name)) return true;
  }
  for (const char* name : WorldMusicFiles) {
    if (fileExists(name)) return true;
  }
  return false;
}

}  // namespace

void hintAtDataFolder(RuntimeError& e, std::string_view firstFile, std::string_view howToStart) {
  // A folder with part of the data set is the right one with a file gone: the error says which.
  if (e.code != ENOENT || e.operation != "open" || e.file != firstFile) return;
  if (holdsAnyDataFile()) return;
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  e.hint = "The data set is looked for in the folder the program starts in";
  e.hint += ec ? std::string() : " (" + folder + ")";
  e.hint += ", and this one holds none of it: ";
  e.hint += howToStart;
  e.hint += ".";
}

}  // namespace nib
