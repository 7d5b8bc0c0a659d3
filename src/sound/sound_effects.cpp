// SPDX-License-Identifier: GPL-2.0-or-later
// Sound effects: WAV files of a fixed 44-byte layout read into records and started on the
// machine's one sample voice at the rate the sound card's time constant gives.
#include "sound/sound_effects.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/audio_mixer.h"
#include "machine/dos_file.h"
#include "machine/heap_model.h"
#include "machine/machine.h"

namespace nib {

bool SoundCardPresent = false;

void resetSoundCard() {
  SoundCardPresent = false;
}

namespace {

constexpr std::size_t WaveHeaderSize = 44;
// Far beyond any effect (25 minutes at 11 kHz); a larger data size is taken as a corrupt header
// and treated like one that does not fit in memory, so no heap model can make it allocate
// gigabytes.
constexpr std::uint32_t MaxSoundBytes = 16u << 20;

// The file's header as read (bytes it does not have stay zero) and the sample block.
struct WaveHeader {
  std::array<std::uint8_t, WaveHeaderSize> bytes{};
  std::shared_ptr<const std::vector<std::uint8_t>> block;

  bool tagAt(std::size_t offset, const char (&tag)[5]) const {
    return std::memcmp(bytes.data() + offset, tag, 4) == 0;
  }
  std::uint32_t u32At(std::size_t offset) const {
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
  }
  std::uint32_t dataSize() const { return u32At(40); }
};

// Reads what the file has of `n` bytes into `out`; the rest stays as it is.
void readUpTo(InputFile& file, std::uint64_t& left, std::uint8_t* out, std::size_t n) {
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(left, n));
  if (got > 0) file.read(out, got);
  left -= got;
}

WaveStatus ReadWave(const std::string& name, WaveHeader& header) {
  header = WaveHeader{};
  // A missing file reads as an all-zero header; the world loader reports it.
  if (!canOpenForReading(name)) return WaveNoRiff;
  InputFile file(name);
  std::uint64_t left = file.size();
  readUpTo(file, left, header.bytes.data(), WaveHeaderSize);

  WaveStatus status = WaveLoaded;
  if (!header.tagAt(0, "RIFF")) {
    status = WaveNoRiff;
  } else if (!header.tagAt(8, "WAVE")) {
    status = WaveNoWave;
  } else if (!header.tagAt(12, "fmt ")) {
    status = WaveNoFmt;
  } else if (!header.tagAt(36, "data")) {
    status = WaveNoData;
  } else {
    const std::uint32_t n = header.dataSize();
    if (n > largestFreeBlock() || n > MaxSoundBytes) {
      status = WaveNoMemory;
    } else if (n > 0) {
      auto block = std::make_shared<std::vector<std::uint8_t>>(n, std::uint8_t{0});
      readUpTo(file, left, block->data(), n);
      header.block = std::move(block);
    }
  }
  file.close();
  return status;
}

}  // namespace

WaveStatus LoadSound(const std::string& name, SoundRecord& record) {
  WaveHeader header;
  const WaveStatus status = ReadWave(name, header);
  if (status != WaveLoaded) return status;
  record.rate = static_cast<std::uint16_t>(header.u32At(24));
  record.length = header.dataSize();
  record.data = std::move(header.block);
  return status;
}

bool ProbeSoundCard(int portIndex) {
  (void)portIndex;  // the audio output answers wherever the card is looked for
  return machine().audio() != nullptr;
}

std::uint8_t timeConstantFor(std::uint16_t rate) {
  if (rate == 0) return 0;  // no time constant exists; PlaySound never asks for one
  // Rates below 3,907 Hz overflow the byte; the card keeps the low 8 bits.
  return static_cast<std::uint8_t>(256 - 1000000 / std::int32_t{rate});
}

std::uint32_t playbackRate(std::uint8_t timeConstant) {
  return 1000000u / (256u - timeConstant);
}

void PlaySound(const SoundRecord& record) {
  // A rate of 0 has no time constant: such a record plays nothing, like an empty one.
  if (!record.data || record.data->empty() || record.length == 0 || record.rate == 0) return;
  AudioMixer* audio = machine().audio();
  if (audio == nullptr) return;
  std::shared_ptr<const std::vector<std::uint8_t>> samples = record.data;
  if (record.length < samples->size()) {
    // The card plays `length` bytes of the block, no more.
    samples = std::make_shared<const std::vector<std::uint8_t>>(samples->begin(),
                                                                samples->begin() + record.length);
  }
  audio->playSample(std::move(samples), playbackRate(timeConstantFor(record.rate)),
                    machine().hostTime());
}

}  // namespace nib
