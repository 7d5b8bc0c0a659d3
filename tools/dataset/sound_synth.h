// SPDX-License-Identifier: GPL-2.0-or-later
// A small synthesiser for the sound effects: voices (tone or noise with pitch glide, envelope,
// vibrato, tremolo, low-pass) mixed, echoed and scaled to a peak, read from parameter files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace nib::dataset {

struct SynthSound {
  int rate = 22050;
  std::vector<std::uint8_t> samples;  // unsigned 8-bit mono, 128 silence
};

// Reads and renders a sound parameter file (the format is in data/sounds/README.md); throws
// std::runtime_error naming the file and line of a wrong entry.
SynthSound synthesiseSound(const std::filesystem::path& path);

// The 44-byte RIFF header and the samples, as the game's reader takes them.
std::vector<std::uint8_t> waveFile(const SynthSound& sound);

}  // namespace nib::dataset
