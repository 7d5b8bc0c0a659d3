// Fuzzes the world loader: the data set's files in a folder of their own, one of them (the first
// input byte says which, and which world) replaced by the rest of the input. The world either
// loads with that file's bytes where they belong or stops with a short read naming that file.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "host/audio_mixer.h"
#include "machine/runtime_error.h"
#include "sound/music.h"
#include "world/world_resources.h"

#ifndef NIB_FUZZ_DATA_DIR
#error "NIB_FUZZ_DATA_DIR names the data set"
#endif

namespace nib::fuzz {
namespace {

enum Replaced {
  ReplacedPalette,
  ReplacedTiles,
  ReplacedBackground0,
  ReplacedBackground1,
  ReplacedMusic,
  ReplacedKinds
};

// The data set copied into the scratch folder, which becomes the current directory.
struct WorldFolder {
  WorldFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(NIB_FUZZ_DATA_DIR)) {
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), scratch.dir() / entry.path().filename());
    }
    if (::chdir(scratch.dir().c_str()) != 0) std::abort();
  }
  void restore(const char* name) {
    std::filesystem::copy_file(std::filesystem::path(NIB_FUZZ_DATA_DIR) / name,
                               scratch.dir() / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  Scratch scratch;
  FuzzMachine fuzzMachine;
};

bool same(const void* a, const void* b, std::size_t n) {
  return std::memcmp(a, b, n) == 0;
}

}  // namespace
}  // namespace nib::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  using namespace nib::fuzz;
  static WorldFolder folder;
  if (size == 0) return 0;
  const int world = data[0] & 0x80 ? 2 : 1;
  const int w = world - 1;
  // The selector byte: the file kind in bits 0 to 2, the module in bits 4 and 5, world 2 in bit 7.
  const Replaced kind = static_cast<Replaced>((data[0] & 7) % ReplacedKinds);
  const int music = ((data[0] >> 4) & 3) % MusicCount;
  const char* name = kind == ReplacedPalette       ? WorldPaletteFiles[w]
                     : kind == ReplacedTiles       ? WorldTileFiles[w]
                     : kind == ReplacedBackground0 ? WorldBackgroundFiles[w][0]
                     : kind == ReplacedBackground1 ? WorldBackgroundFiles[w][1]
                                                   : WorldMusicFiles[music];
  const std::uint8_t* bytes = data + 1;
  const std::size_t n = size - 1;
  folder.scratch.put(name, bytes, n);

  resetWorld();
  // Only this file can be short; every other one is the data set's own.
  const std::size_t needed = kind == ReplacedPalette ? 768
                             : kind == ReplacedTiles ? 2 + 3100
                             : kind == ReplacedMusic ? 0
                                                     : BackgroundPixelOffset + BackgroundBytes;
  try {
    loadWorld(world);
    FUZZ_CHECK(n >= needed);
  } catch (const RuntimeError& e) {
    FUZZ_CHECK(n < needed);
    FUZZ_CHECK(e.code == ErrorShortRead && e.file == name);
    folder.restore(name);
    return 0;
  }
  switch (kind) {
    case ReplacedPalette:
      FUZZ_CHECK(same(worldPalette.data(), bytes, worldPalette.size()));
      break;
    case ReplacedTiles:
      FUZZ_CHECK(same(tileImages.data(), bytes + 2, sizeof tileImages));
      break;
    case ReplacedBackground0:
    case ReplacedBackground1: {
      const BackgroundBlock& slot = backgroundPictures[kind - ReplacedBackground0];
      FUZZ_CHECK(slot && slot->size() == BackgroundBytes);
      FUZZ_CHECK(same(slot->data(), bytes + BackgroundPixelOffset, BackgroundBytes));
      break;
    }
    default: {
      // The module is kept whole (its length taken as 16 bits) and handed to the player as is.
      const MusicEntry& entry = musicTable[music];
      FUZZ_CHECK(entry.size == static_cast<std::uint16_t>(n));
      FUZZ_CHECK(entry.size == 0 || same(entry.block->data(), bytes, entry.size));
      StartMusic(entry);
      std::vector<std::int16_t> out(3000);
      folder.fuzzMachine.backend.audio()->render(out.data(), static_cast<int>(out.size()));
      StopMusic();
      break;
    }
  }
  folder.restore(name);
  return 0;
}
