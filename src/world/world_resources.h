// SPDX-License-Identifier: GPL-2.0-or-later
// The resources of a graphic world (palette, tile images, background pictures, sounds, music),
// their loading and release, and the drawing of one 10 x 10 tile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "level/maze.h"
#include "screen/palette.h"
#include "sound/music.h"
#include "sound/sound_effects.h"

namespace nib {

// 10 rows of 10 colour indices, row by row (byte row * 10 + column).
using TileImage = std::array<std::uint8_t, 100>;
constexpr int TileImageCount = 31;

// The image number for each tile code 0..14; higher codes show TileImageFloor. Codes 13 and 14
// show the floor as well, since no world has images beyond number 30.
constexpr std::uint8_t TileImageFloor = 30;
inline constexpr std::array<std::uint8_t, 15> tileForCode = {30, 20, 22, 21, 20, 20, 20, 30,
                                                             30, 30, 27, 28, 29, 30, 30};

constexpr std::size_t BackgroundBytes = 64000;      // a 320 x 200 picture, row by row
constexpr std::size_t BackgroundPixelOffset = 800;  // where the pixels start in a CEL file
using BackgroundBlock = std::shared_ptr<const std::vector<std::uint8_t>>;

constexpr int SoundCount = 6;
constexpr int MusicCount = 3;
using SoundTable = std::array<SoundRecord, SoundCount>;

// File names by world (index 0 for world 1); sounds and music are the same for both worlds.
inline constexpr std::array<const char*, 2> WorldPaletteFiles = {"WORLD1.COL", "WORLD2.COL"};
inline constexpr std::array<const char*, 2> WorldTileFiles = {"WORLD1.PMP", "WORLD2.PMP"};
inline constexpr std::array<std::array<const char*, 2>, 2> WorldBackgroundFiles = {{
    {"NIBBLOT.CEL", "NIBBLOT2.CEL"},
    {"NIBBLOT3.CEL", "NIBBLOT4.CEL"},
}};
// Entries of the sound and music tables, by what plays them.
constexpr int SoundCaught = 0;      // Nibblot caught
constexpr int SoundCracker = 1;     // a Cracker eaten
constexpr int SoundDoor = 2;        // Nibblot through a door
constexpr int SoundLevelStart = 3;  // one of two as a level starts: 3 or 4
constexpr int SoundRoar = 5;        // over the level number
constexpr int MusicLevelA = 0;      // a level's tune, one of two
constexpr int MusicLevelB = 1;
constexpr int MusicFight = 2;  // the power mode's tune
inline constexpr std::array<const char*, SoundCount> WorldSoundFiles = {
    "DEADDOG.WAV", "HEREDOG.WAV", "NIII.WAV", "TRI5.WAV", "HAPPY.WAV", "BIGROARS.WAV"};
inline constexpr std::array<const char*, MusicCount> WorldMusicFiles = {"ADTHELIB.HSC",
                                                                        "WVBOMBE.HSC", "FIGHT.HSC"};

// The loaded world, one set for the program.
extern Palette worldPalette;
extern std::array<TileImage, TileImageCount> tileImages;
// Each slot empty or a 64,000-byte picture.
extern std::array<BackgroundBlock, 2> backgroundPictures;
// Empty, or the picture of one slot: what colour 0 of a tile shows.
extern BackgroundBlock currentBackground;
extern std::unique_ptr<SoundTable> soundTable;  // null until a world is loaded
extern std::array<MusicEntry, MusicCount> musicTable;
// Set by the game while world 1 is the loaded world; loadWorld leaves it alone.
extern bool worldOne;

// Loads palette, sounds, music, tiles and backgrounds of world 1 or 2, in that order. A missing
// or short palette, music, tile or background file throws RuntimeError naming it; a sound that
// does not load is left empty with a warning on standard error. World-1 music and both
// backgrounds are skipped when memory is short; world-2 music throws std::bad_alloc then.
void loadWorld(int world);
// Each empties its entries or slots, releasing only what is there.
void freeMusic();
void freeSounds();
void freeBackgrounds();  // also empties currentBackground, which points into a slot
// Everything back to the program's start state. For tests.
void resetWorld();

const TileImage& tileImageFor(TileCode code);
// Draws the image with its top-left pixel at (x, y) through putPixelProc, all 100 pixels; colour
// 0 shows currentBackground's pixel at the same place when a background is set.
void drawTile(std::uint16_t x, std::uint16_t y, const TileImage& image);

// Plays entry `index` of the world's sounds. Without a sound card, or with no world loaded (no
// sound table), nothing plays.
void playWorldSound(int index);
// One of the `count` sounds from `first`, or of the level tunes, picked at random. Without a
// sound card nothing plays and no random number is drawn, as the game's sequence depends on it.
void playRandomWorldSound(int first, std::uint16_t count);
void startRandomLevelMusic();
// The music table's entry `index`, only with a sound card.
void startWorldMusic(int index);

}  // namespace nib
