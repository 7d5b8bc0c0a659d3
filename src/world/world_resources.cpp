// SPDX-License-Identifier: GPL-2.0-or-later
// World resources: loading in the fixed order, release, the tile table and tile drawing, and
// the one place that asks for a sound card before a sound or a tune.
#include "world/world_resources.h"

#include "machine/display.h"
#include "machine/dos_file.h"
#include "machine/heap_model.h"
#include "screen/video.h"
#include "world/random.h"

namespace nib {

Palette worldPalette{};
std::array<TileImage, TileImageCount> tileImages{};
std::array<BackgroundBlock, 2> backgroundPictures;
BackgroundBlock currentBackground;
std::unique_ptr<SoundTable> soundTable;
std::array<MusicEntry, MusicCount> musicTable;
bool worldOne = false;

namespace {

constexpr std::size_t TileFileSkip = 2;  // two leading bytes that nothing reads

void loadPalette(const char* name) {
  InputFile file(name);
  file.read(worldPalette.data(), worldPalette.size());
  file.close();
}

// A sound that does not load costs only that sound, silently: the program goes on without it.
void loadSounds() {
  // A new table replaces the old one whole, so a sound that fails to load now cannot leave an
  // earlier world's record in its entry.
  soundTable = std::make_unique<SoundTable>();
  for (int i = 0; i < SoundCount; ++i) LoadSound(WorldSoundFiles[i], (*soundTable)[i]);
}

void loadMusic(bool firstWorld) {
  // Emptying all entries first gives back the old modules' blocks before new ones are requested,
  // and leaves an entry empty when its module is skipped below.
  for (MusicEntry& entry : musicTable) entry = MusicEntry{};
  for (int i = 0; i < MusicCount; ++i) {
    InputFile file(WorldMusicFiles[i]);
    const auto size = static_cast<std::uint16_t>(file.size());
    // World 1 goes without a module that does not fit; world 2 stops the program instead.
    HeapBlock block = firstWorld ? safeAllocBlock(size) : allocBlock(size);
    if (block) {
      file.read(block->data(), size);
      musicTable[i] = MusicEntry{std::move(block), size};
    }
    file.close();
  }
}

void loadTiles(const char* name) {
  InputFile file(name);
  std::array<std::uint8_t, TileFileSkip> skipped;
  file.read(skipped.data(), skipped.size());
  file.read(tileImages.data(), sizeof(tileImages));
  file.close();
}

void loadBackgrounds(const std::array<const char*, 2>& names) {
  for (int slot = 0; slot < 2; ++slot) {
    // Testing the free space first turns short memory into a skipped slot instead of a failed
    // allocation. A skipped slot keeps whatever it held before.
    if (largestFreeBlock() < BackgroundBytes) continue;
    HeapBlock block = allocBlock(BackgroundBytes);
    InputFile file(names[slot]);
    file.seek(BackgroundPixelOffset);
    file.read(block->data(), BackgroundBytes);
    file.close();
    // The slot changes only after the whole picture has been read, so a read that throws leaves it
    // as it was.
    backgroundPictures[slot] = std::move(block);
  }
}

}  // namespace

// loadTiles reads the file straight over the array, which works only while the 31 images of 100
// bytes lie together without padding.
static_assert(sizeof(std::array<TileImage, TileImageCount>) == 3100);

// Music is loaded before the backgrounds, so it takes its memory first and the pictures get what
// remains.
void loadWorld(int world) {
  const bool firstWorld = world == 1;
  const int w = firstWorld ? 0 : 1;
  loadPalette(WorldPaletteFiles[w]);
  loadSounds();
  loadMusic(firstWorld);
  loadTiles(WorldTileFiles[w]);
  loadBackgrounds(WorldBackgroundFiles[w]);
}

void freeMusic() {
  for (MusicEntry& entry : musicTable) entry = MusicEntry{};
}

void playWorldSound(int index) {
  if (SoundCardPresent && soundTable && index >= 0 && index < SoundCount)
    PlaySound((*soundTable)[static_cast<std::size_t>(index)]);
}

void playRandomWorldSound(int first, std::uint16_t count) {
  if (SoundCardPresent) playWorldSound(first + random(count));
}

void startWorldMusic(int index) {
  if (SoundCardPresent && index >= 0 && index < MusicCount) {
    StartMusic(musicTable[static_cast<std::size_t>(index)]);
  }
}

void startRandomLevelMusic() {
  if (SoundCardPresent) startWorldMusic(MusicLevelA + random(2));
}

void freeSounds() {
  soundTable.reset();
}

void freeBackgrounds() {
  // The current picture shares ownership with its slot, so its memory is freed only once both have
  // let go.
  currentBackground.reset();
  for (BackgroundBlock& slot : backgroundPictures) slot.reset();
}

void resetWorld() {
  freeMusic();
  freeSounds();
  freeBackgrounds();
  worldPalette.fill(0);
  for (TileImage& image : tileImages) image.fill(0);
  worldOne = false;
}

const TileImage& tileImageFor(TileCode code) {
  // Code 3 gives image 21; code 15 lies past the table's end and gives image 30.
  return tileImages[code < tileForCode.size() ? tileForCode[code] : TileImageFloor];
}

void drawTile(std::uint16_t x, std::uint16_t y, const TileImage& image) {
  const std::vector<std::uint8_t>* background = currentBackground.get();
  for (int r = 0; r < 10; ++r) {
    // Coordinates wrap at 16 bits, so a tile can hang over the top or left edge: with x = 65533,
    // column 3 lands on pixel 0.
    const auto py = static_cast<std::uint16_t>(y + r);
    for (int c = 0; c < 10; ++c) {
      const auto px = static_cast<std::uint16_t>(x + c);
      std::uint8_t colour = image[r * 10 + c];
      // Off-screen pixels are dropped by the writer; the picture has nothing for them.
      if (colour == 0 && background && px < FrameWidth && py < FrameHeight) {
        // With rows of 320 pixels, pixel (20, 10) is byte 10 * 320 + 20 = 3220.
        const std::size_t at = static_cast<std::size_t>(py) * FrameWidth + px;
        if (at < background->size()) colour = (*background)[at];
      }
      putPixelProc(px, py, colour);
    }
  }
}

}  // namespace nib
