// SPDX-License-Identifier: GPL-2.0-or-later
// The data set tool: every file the programs read, made from the readable sources in data/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace nib::dataset {

struct Context {
  std::filesystem::path sources;   // data/ of the repository
  std::filesystem::path out;       // where the programs read their files (build/data)
  std::filesystem::path previews;  // pictures and sounds for people to look at and listen to
};

// Each maker writes its files into ctx.out and its previews into ctx.previews, and throws
// std::runtime_error naming the source file and line when a source is wrong.
void makeWorlds(const Context& ctx);  // WORLD1/2.COL, WORLD1/2.PMP, NIBBLOT.CEL .. NIBBLOT4.CEL
void makeStartScreen(const Context& ctx);  // SCREEN.CEL
void makeFonts(const Context& ctx);        // NIBBLOT.FNT, dos.fnt
void makeSounds(const Context& ctx);       // the six WAVs
void makeLevels(const Context& ctx);       // NIBBLOT.VEL
void makeMusic(const Context& ctx);        // ADTHELIB.HSC, WVBOMBE.HSC, FIGHT.HSC
void makeGuide(const Context& ctx);        // NIBBLOT.DOC, the player's guide

// Writes the file only when its bytes differ from what is there, so builds stay incremental.
void writeFileIfChanged(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// An 8-bit picture as a PNG file, RGB (3 channels) or RGBA (4): the previews and the icons.
std::vector<std::uint8_t> pngBytes(int width, int height, std::span<const std::uint8_t> pixels,
                                   int channels = 3);
void writePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> pixels, int channels = 3);
// The whole text of a source file; throws naming the file when it cannot be read.
std::string readSource(const std::filesystem::path& path);

}  // namespace nib::dataset
