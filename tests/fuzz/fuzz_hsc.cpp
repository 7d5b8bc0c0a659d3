// Fuzzes the hand-over of an HSC module to AdPlug's player. A module isPlayableHscModule accepts
// must load, and the player must stay inside its tables while it plays. AdPlug is not built with
// the sanitizers, so its reads are watched another way: the player object sits right in front
// of unmapped pages (a pattern number past its table faults there), and after every update its
// channels must hold instruments it has (an instrument number past the table reads its own
// song data, which no page guard can see).
#include <adplug/hsc.h>
#include <adplug/silentopl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "fuzz_support.h"
#include "host/hsc_player.h"

namespace {

// AdPlug is not instrumented, so libFuzzer cannot see which of the player's paths a module
// takes; these counters tell it what the player reached: song positions, rows, speeds and the
// kinds of cell each channel played.
constexpr std::size_t CounterPositions = 0, CounterRows = 50, CounterSpeeds = 114,
                      CounterModes = 131, CounterCells = 135, CounterCount = 135 + 9 * 32;
__attribute__((used, section("__libfuzzer_extra_counters")))
std::uint8_t playerCounters[CounterCount];

class WatchedPlayer final : public ChscPlayer {
 public:
  explicit WatchedPlayer(Copl* opl) : ChscPlayer(opl) {}
  bool instrumentsInRange() const {
    for (const hscchan& c : channel) {
      if (c.inst >= 128) return false;
    }
    return true;
  }
  void markReached() const {
    playerCounters[CounterPositions + songpos % 50] = 1;
    playerCounters[CounterRows + pattpos % 64] = 1;
    playerCounters[CounterSpeeds + std::min(speed, 16u)] = 1;
    playerCounters[CounterModes + (mode6 ? 1 : 0) + (fadein ? 2 : 0)] = 1;
    const std::uint8_t pattern = song[songpos % 50];
    if (pattern >= 50) return;
    for (int c = 0; c < 9; ++c) {
      const hscnote& cell = patterns[pattern][pattpos % 64 * 9 + c];
      playerCounters[CounterCells + c * 32 + (cell.effect >> 4) * 2 + (cell.note >= 0x80)] = 1;
    }
  }
};

// Room for one player followed by unmapped pages reaching past the farthest pattern a byte can
// number (255 x 1,152 bytes beyond the table).
class GuardedRoom {
 public:
  GuardedRoom() {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t used = (sizeof(WatchedPlayer) + page - 1) / page * page;
    const std::size_t guard = (256 * 1152 + page - 1) / page * page + page;
    void* region =
        ::mmap(nullptr, used + guard, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) std::abort();
    auto* base = static_cast<std::uint8_t*>(region);
    if (::mprotect(base + used, guard, PROT_NONE) != 0) std::abort();
    const std::size_t at =
        (used - sizeof(WatchedPlayer)) / alignof(WatchedPlayer) * alignof(WatchedPlayer);
    place_ = base + at;
  }
  void* place() const { return place_; }

 private:
  void* place_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  if (!isPlayableHscModule(data, size)) {
    FUZZ_CHECK(makeHscMusic(data, size) == nullptr);
    return 0;
  }

  static GuardedRoom room;
  static CSilentopl silent;
  // The player's own table copies come from the module; a fresh player for every module.
  auto* player = new (room.place()) WatchedPlayer(&silent);
  FUZZ_CHECK(loadHscModule(*player, data, size));
  player->rewind(0);
  // Long enough for the song's end and its restart at the shortest speeds.
  for (int tick = 0; tick < 4000; ++tick) {
    player->update();
    FUZZ_CHECK(player->instrumentsInRange());
    player->markReached();
  }
  player->~WatchedPlayer();

  // The program's own path: the repeating player on the emulated chip, rendering.
  std::unique_ptr<MusicSource> music = makeHscMusic(data, size);
  FUZZ_CHECK(music != nullptr);
  std::vector<std::int16_t> out(2637);
  for (int tick = 0; tick < 40; ++tick) {
    music->tick();
    music->generate(out.data(), tick % 8 == 0 ? static_cast<int>(out.size()) : 16);
  }
  return 0;
}
