// SPDX-License-Identifier: GPL-2.0-or-later
// The data set's names and the wrong-folder hint.
#include "world/data_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "level/level_file.h"
#include "world/world_resources.h"

namespace nib {

std::vector<std::string> dataSetFiles() {
  std::vector<std::string> names = {"NIBBLOT.VEL", "NIBBLOT.FNT", "SCREEN.CEL", "dos.fnt"};
  for (std::size_t w = 0; w < 2; ++w) {
    names.emplace_back(WorldPaletteFiles[w]);
    names.emplace_back(WorldTileFiles[w]);
    for (const char* name : WorldBackgroundFiles[w]) names.emplace_back(name);
  }
  for (const char* name : WorldSoundFiles) names.emplace_back(name);
  for (const char* name : WorldMusicFiles) names.emplace_back(name);
  return names;
}

namespace {

bool holdsAnyDataFile() {
  for (const std::string& name : dataSetFiles()) {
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
