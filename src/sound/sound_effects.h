// SPDX-License-Identifier: GPL-2.0-or-later
// Sampled sound effects: WAV files read into sound records, played on the sound card's voice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nib {

// One sound. Empty (no data) plays nothing. The block is shared, so a sound still playing when
// its record is released plays to its end.
struct SoundRecord {
  std::uint16_t rate = 0;    // samples per second (low 16 bits of the WAV's rate)
  std::uint32_t length = 0;  // sample bytes
  std::shared_ptr<const std::vector<std::uint8_t>> data;  // unsigned 8-bit mono; null: empty
};

enum WaveStatus : std::uint8_t {
  WaveLoaded = 0,
  WaveNoRiff = 1,  // also when the file cannot be opened
  WaveNoWave = 2,
  WaveNoFmt = 3,
  WaveNoData = 4,
  WaveNoMemory = 5,
};

// The sound card: whether the audio output is there. Port index 2 (220h) or 4 (240h).
bool ProbeSoundCard(int portIndex);
// Set by the programs' start-up from the probes; every sound and music start checks it.
extern bool SoundCardPresent;
// No card, as before a start-up. For tests.
void resetSoundCard();

// Reads a WAV file's fixed 44-byte header and its samples into `record` (untouched unless the
// status is WaveLoaded).
WaveStatus LoadSound(const std::string& name, SoundRecord& record);

// Starts the record on the voice, cutting off the sound that plays; an empty record does nothing.
void PlaySound(const SoundRecord& record);

// The card's time constant for a rate, and the rate it then plays at.
std::uint8_t timeConstantFor(std::uint16_t rate);
std::uint32_t playbackRate(std::uint8_t timeConstant);

}  // namespace nib
