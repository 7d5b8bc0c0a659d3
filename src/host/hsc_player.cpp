// SPDX-License-Identifier: GPL-2.0-or-later
// AdPlug's HSC player on DOSBox's OPL emulator (Woody's), loaded from a block in memory and
// repeating the module until it is replaced or stopped.
#include "host/hsc_player.h"

#include <adplug/fprovide.h>
#include <adplug/hsc.h>
#include <adplug/wemuopl.h>
#include <binstr.h>

#include <cstring>
#include <string>

namespace nib {
namespace {

constexpr std::size_t OrderListOffset = 1536;  // after 128 instruments of 12 bytes
constexpr std::size_t PatternsOffset = 1587;   // after the 51-byte order list
constexpr std::size_t PatternBytes = 1152;     // 64 rows of 9 two-byte cells
constexpr int MaxPatterns = 50;
constexpr int MaxInstruments = 128;
constexpr int PlayablePositions = 50;

// What the loader keeps of an order entry: a pattern (below 80h) or a jump (80h + position)
// survives only if it names a pattern the module has; anything else becomes the end (FFh).
std::uint8_t loadedOrder(std::uint8_t entry, int patterns) {
  const int target = entry & 0x7f;
  return target < MaxPatterns && target < patterns ? entry : 0xff;
}

// The module's bytes as the file the loader asks for; nothing is copied or written.
class BlockProvider final : public CFileProvider {
 public:
  BlockProvider(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  binistream* open(std::string) const override {
    // A module is a few kilobytes: it fits the long that libbinio counts in, on Windows too.
    return new binisstream(const_cast<std::uint8_t*>(data_), static_cast<unsigned long>(size_));
  }
  void close(binistream* f) const override { delete f; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The HSC player with its song position in reach. AdPlug flags both the end of the song and the
// module's own jumps as "ended"; only a song that came round to its start is rewound, so each
// repeat starts as the first pass did (speed, instruments, chip state), and a jump the module
// makes to loop a later part is followed.
class RepeatingHscPlayer final : public ChscPlayer {
 public:
  explicit RepeatingHscPlayer(Copl* chip) : ChscPlayer(chip) {
    // The loader leaves these unset, and a slide or key-off before a channel's first note reads
    // them: zero keeps the output the same on every run.
    std::memset(channel, 0, sizeof channel);
    std::memset(adl_freq, 0, sizeof adl_freq);
    std::memset(song, 0xff, sizeof song);
  }

  void tick() {
    if (restartDue_ && del == 1) {  // the first row is due now
      rewind(0);
      restartDue_ = false;
    }
    update();
    if (!songend) return;
    songend = 0;
    if (songpos != 0) return;  // a jump of the module's own: it goes on from there
    if (pattpos == 0) {
      restartDue_ = true;  // left the last position; the first row comes when this row is over
    } else {
      rewind(0);  // came round and started the first row: start it again from a clean state
      update();
    }
  }

 private:
  bool restartDue_ = false;
};

class HscMusic final : public MusicSource {
 public:
  HscMusic() : chip_(AudioMixer::OutputRate, true, false), player_(&chip_) {}

  bool load(const std::uint8_t* data, std::size_t size) {
    if (!loadHscModule(player_, data, size)) return false;
    refresh_ = player_.getrefresh();
    return refresh_ > 0;
  }

  double tickRate() const override { return refresh_; }
  void tick() override { player_.tick(); }

  void generate(std::int16_t* out, int count) override { chip_.update(out, count); }

 private:
  // A quarter of what Nuked's emulator costs for the same tunes (0.6% of a core against 2.1%),
  // which is most of what the game costs in play.
  CWemuopl chip_;
  RepeatingHscPlayer player_;  // writes to chip_, so it is made after it and destroyed first
  double refresh_ = 0;
};

}  // namespace

bool isPlayableHscModule(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < HscMinSize || size > HscMaxSize) return false;
  const int patterns = static_cast<int>((size - PatternsOffset) / PatternBytes);
  const std::uint8_t* order = data + OrderListOffset;
  auto isPattern = [&](int position) { return loadedOrder(order[position], patterns) < 0x80; };
  // The player plays whatever pattern number it lands on, so the song must start on a pattern
  // and every jump must land on one (not on the end, not on another jump).
  if (!isPattern(0)) return false;
  for (int position = 0; position < PlayablePositions; ++position) {
    const std::uint8_t entry = loadedOrder(order[position], patterns);
    if (entry >= 0x80 && entry != 0xff && !isPattern(entry & 0x7f)) return false;
  }
  // An instrument select takes the effect byte as the instrument number unchecked; past the
  // 128 instruments the player would read its order list and patterns as instrument data.
  const std::uint8_t* cells = data + PatternsOffset;
  for (std::size_t at = 0; at < static_cast<std::size_t>(patterns) * PatternBytes; at += 2) {
    if (cells[at] >= 0x80 && cells[at + 1] >= MaxInstruments) return false;
  }
  return true;
}

bool loadHscModule(ChscPlayer& player, const std::uint8_t* data, std::size_t size) {
  // The loader wants a name ending in .hsc, even for bytes from memory.
  return player.load("module.hsc", BlockProvider(data, size));
}

std::unique_ptr<MusicSource> makeHscMusic(const std::uint8_t* data, std::size_t size) {
  if (!isPlayableHscModule(data, size)) return nullptr;
  auto music = std::make_unique<HscMusic>();
  if (!music->load(data, size)) return nullptr;
  return music;
}

}  // namespace nib
