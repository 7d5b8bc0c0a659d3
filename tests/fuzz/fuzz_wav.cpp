// Fuzzes the WAV reader: LoadSound gives the status of the first tag that is wrong, status 5 for
// a data size over 16 MiB, or a record holding the data size and the file's samples (zeros where
// the file ends early); the record then plays through the mixer. A refused file leaves the record
// as it was.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "host/audio_mixer.h"
#include "machine/heap_model.h"
#include "sound/sound_effects.h"

namespace {

// The largest sound the reader takes (16 MiB) and a heap well above it.
constexpr std::uint32_t MaxSoundBytes = 16u << 20;
constexpr std::size_t HeapForSounds = std::size_t{1} << 30;

bool tagAt(const std::uint8_t* data, std::size_t size, std::size_t at, const char* tag) {
  return size >= at + 4 && std::memcmp(data + at, tag, 4) == 0;
}

std::uint32_t u32At(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= std::uint32_t{at + i < size ? data[at + i] : 0u} << 8 * i;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  using namespace nib::fuzz;
  static Scratch scratch;
  static FuzzMachine fuzzMachine;
  // A heap far larger than any sound may be, so that only the reader's own cap refuses one.
  static const bool heapSet = (limitHeapForTesting(HeapForSounds, HeapForSounds), true);
  (void)heapSet;
  const std::string name = scratch.put("SOUND.WAV", data, size);

  WaveStatus expected = WaveLoaded;
  if (!tagAt(data, size, 0, "RIFF")) {
    expected = WaveNoRiff;
  } else if (!tagAt(data, size, 8, "WAVE")) {
    expected = WaveNoWave;
  } else if (!tagAt(data, size, 12, "fmt ")) {
    expected = WaveNoFmt;
  } else if (!tagAt(data, size, 36, "data")) {
    expected = WaveNoData;
  } else if (u32At(data, size, 40) > MaxSoundBytes) {
    expected = WaveNoMemory;
  }

  SoundRecord record;
  record.rate = 1234;  // a refused file must not touch the record
  const WaveStatus status = LoadSound(name, record);
  FUZZ_CHECK(status == expected);
  if (expected != WaveLoaded) {
    FUZZ_CHECK(record.rate == 1234 && record.length == 0 && record.data == nullptr);
    return 0;
  }
  const std::uint32_t n = u32At(data, size, 40);
  FUZZ_CHECK(record.rate == static_cast<std::uint16_t>(u32At(data, size, 24)));
  FUZZ_CHECK(record.length == n);
  FUZZ_CHECK(n == 0 ? record.data == nullptr : record.data != nullptr && record.data->size() == n);
  if (n > 0) {
    const std::size_t present = size > 44 ? std::min<std::size_t>(size - 44, n) : 0;
    FUZZ_CHECK(std::memcmp(record.data->data(), data + 44, present) == 0);
    // Up to 16 MiB of zeros: compared a block at a time, so large sounds stay quick to check.
    static const std::vector<std::uint8_t> zeros(1 << 16, 0);
    for (std::size_t at = present; at < n; at += zeros.size()) {
      const std::size_t len = std::min<std::size_t>(zeros.size(), n - at);
      FUZZ_CHECK(std::memcmp(record.data->data() + at, zeros.data(), len) == 0);
    }
  }

  // Whatever rate and length: the voice plays it, and the mix stays in range of its buffer.
  PlaySound(record);
  std::vector<std::int16_t> out(1024);
  fuzzMachine.backend.audio()->render(out.data(), static_cast<int>(out.size()));
  return 0;
}
