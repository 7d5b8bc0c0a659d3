// The three tunes of the data set as the game plays them: modules the player takes, long enough,
// made of real instruments, and loud, clean and unbroken through the real music code. With
// NIB_LISTEN set, 70 seconds of each are rendered (and the repeat checked); the WAVs go to the
// previews folder for listening.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/music_score.h"
#include "host/hsc_player.h"
#include "machine_fixture.h"
#include "screen/timing.h"
#include "sound/music.h"

namespace nib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

constexpr const char* Tunes[] = {"ADTHELIB.HSC", "WVBOMBE.HSC", "FIGHT.HSC"};
constexpr std::size_t OrderOffset = 1536;
constexpr std::size_t PatternsOffset = 1587;
constexpr std::size_t PatternBytes = 1152;
constexpr double TickHz = 18.2;
constexpr int Rate = AudioMixer::OutputRate;

Bytes readModule(const std::string& name) {
  std::ifstream in(std::string(NIB_DATA_DIR) + "/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::size_t patternCount(const Bytes& m) {
  return (m.size() - PatternsOffset) / PatternBytes;
}

std::uint8_t noteAt(const Bytes& m, int pattern, int row, int channel) {
  return m[PatternsOffset + pattern * PatternBytes + (row * 9 + channel) * 2];
}
std::uint8_t effectAt(const Bytes& m, int pattern, int row, int channel) {
  return m[PatternsOffset + pattern * PatternBytes + (row * 9 + channel) * 2 + 1];
}

// Player ticks from the start to where the song comes round again: the order list played
// through, rows cut short by pattern breaks, speed changes kept across patterns.
int ticksBeforeRepeat(const Bytes& m) {
  int ticks = 0, speed = 2;
  for (std::size_t pos = 0; pos < 50; ++pos) {
    const std::uint8_t pattern = m[OrderOffset + pos];
    if (pattern >= 0x80 || pattern >= patternCount(m)) break;
    bool broken = false;
    for (int row = 0; row < 64 && !broken; ++row) {
      for (int ch = 0; ch < 9; ++ch) {
        if (noteAt(m, pattern, row, ch) >= 0x80) continue;  // an instrument select
        const std::uint8_t e = effectAt(m, pattern, row, ch);
        if (e == 0x01) broken = true;
        if ((e & 0xf0) == 0xf0) speed = (e & 0x0f) + 1;
        if ((e & 0xf0) == 0xd0) return ticks + speed;  // a jump back: the repeat starts there
      }
      ticks += speed;
    }
  }
  return ticks;
}

void writeWav(const std::filesystem::path& path, const Samples& s) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(Rate);
  u32(Rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(s.data()), bytes);
}

double rms(const Samples& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

TEST(DatasetMusic, ModulesAreOfASizeThePlayerTakesAndLastHalfAMinute) {
  for (const char* name : Tunes) {
    SCOPED_TRACE(name);
    const Bytes m = readModule(name);
    ASSERT_GE(m.size(), HscMinSize);
    ASSERT_LE(m.size(), HscMaxSize);
    EXPECT_EQ((m.size() - PatternsOffset) % PatternBytes, 0u) << "a stray byte after the patterns";
    EXPECT_TRUE(isPlayableHscModule(m.data(), m.size()));
    EXPECT_GE(ticksBeforeRepeat(m) / TickHz, 30.0);
  }
}

// A channel that plays notes needs an instrument in its slot (an empty slot is silent), and a
// tune needs several distinct patches: a lead, a bass and noise-like drums at least.
TEST(DatasetMusic, EveryPlayingChannelHasAnInstrumentAndTheTunesUseSeveral) {
  for (const char* name : Tunes) {
    SCOPED_TRACE(name);
    const Bytes m = readModule(name);
    ASSERT_GE(m.size(), HscMinSize);
    std::set<Bytes> patches;
    int playing = 0, noisy = 0;
    for (int ch = 0; ch < 9; ++ch) {
      bool notes = false;
      for (std::size_t p = 0; p < patternCount(m); ++p) {
        for (int row = 0; row < 64; ++row) {
          const std::uint8_t n = noteAt(m, static_cast<int>(p), row, ch);
          notes = notes || (n >= 1 && n <= 96);
        }
      }
      if (!notes) continue;
      ++playing;
      const Bytes patch(m.begin() + ch * 12, m.begin() + ch * 12 + 12);
      EXPECT_NE(patch, Bytes(12, 0)) << "channel " << ch << " plays notes on an empty slot";
      patches.insert(patch);
      if ((patch[8] >> 1) >= 6) ++noisy;  // high modulator feedback
    }
    EXPECT_GE(playing, 5);
    EXPECT_GE(patches.size(), 4u);
    EXPECT_GE(noisy, 1);
  }
}

// A small score and the bytes it must become: instrument fields in their registers (with the
// loader's KSL flip undone), notes, key-offs, an instrument select, a track shifted up, the
// speed on the first row, a pattern break after the last row written, the order list.
TEST(DatasetMusicScore, CompilesToTheModuleLayout) {
  const std::string score = R"(
speed 3
instrument a  # comments may follow
  modulator mult=2 level=63 ksl=1 attack=15 decay=4 sustain=5 release=6 vibrato=1
  carrier   mult=1 level=3 attack=14 decay=2 sustain=2 release=7 tremolo=1 hold=0 wave=2
  feedback 6
  connection additive
  fine 3
instrument b
  carrier level=1
voice 0 lead a
voice 8 hat a note=C5
track up: C#4 -
pattern p
  lead: $up+2 @b C4
  hat:  x . . .
order p p
)";
  const Bytes m = dataset::compileScore(score, "t.score");
  ASSERT_EQ(m.size(), PatternsOffset + PatternBytes);
  const Bytes a = {0x81, 0x62, 0x03, 0xff, 0xe2, 0xf4, 0x27, 0x56, 0x0d, 0x02, 0x00, 0x30};
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 12), a);
  EXPECT_EQ(Bytes(m.begin() + 8 * 12, m.begin() + 9 * 12), a);  // the hat starts with it too
  EXPECT_EQ(m[9 * 12 + 2], 0x01);                               // b, after the channels' slots
  EXPECT_EQ(Bytes(m.begin() + OrderOffset, m.begin() + OrderOffset + 3), Bytes({0, 0, 0xff}));
  const std::uint8_t DSharp4 = 63 - 12, C4 = 60 - 12, C5 = 72 - 12;
  const std::vector<std::array<int, 4>> cells = {
      // row, channel, note, effect
      {0, 0, DSharp4, 0xf2}, {1, 0, 0x7f, 0}, {2, 0, 0x80, 9}, {3, 0, C4, 0x01},
      {0, 8, C5, 0},         {1, 8, 0, 0},    {3, 8, 0, 0},    {4, 0, 0, 0}};
  for (const auto& [row, ch, note, effect] : cells) {
    SCOPED_TRACE("row " + std::to_string(row) + " channel " + std::to_string(ch));
    EXPECT_EQ(noteAt(m, 0, row, ch), note);
    EXPECT_EQ(effectAt(m, 0, row, ch), effect);
  }
}

TEST(DatasetMusicScore, ErrorsNameTheFileAndLine) {
  const std::string head = "instrument a\nvoice 0 lead a\n";  // lines 1 and 2
  const struct {
    std::string score, message;
  } cases[] = {
      {head + "pattern p\n lead: C4\nordr p\n", "t.score:5: unknown word 'ordr'"},
      {head + "pattern p\n lead: H4\norder p\n", "t.score:4: 'H4' is not a row word"},
      {head + "pattern p\n lead: C9\norder p\n", "t.score:4: note 'C9'"},
      {head + "track t: B7\npattern p\n lead: $t+2\norder p\n",
       "t.score:5: note 'B7' shifted by 2"},
      {head + "pattern p\n lead: $u\n", "t.score:4: no track 'u'"},
      {head + "pattern p\n lead: (C4 .\n", "t.score:4: '(' without ')'"},
      {head + "pattern p\n lead: x\norder p\n", "t.score:4: voice 'lead' has no note=.."},
      {head + "pattern p\n lead: @z\norder p\n", "t.score:4: no instrument 'z'"},
      {head + "voice 1 bass a\npattern p\n lead: C4 .\n bass: C2\norder p\n",
       "t.score:4: pattern 'p': voice 'bass' has 1 rows, voice 'lead' has 2"},
      {head + "pattern p\n lead: C4*64 .\norder p\n", "t.score:3: pattern 'p' has 65 rows"},
      {head + "pattern p\n lead: C4\norder p q\n", "t.score:5: no pattern 'q'"},
      {head + "voice 0 bass a\n", "t.score:3: channel 0 has a voice already"},
      {"instrument a\n  carrier level=64\n", "t.score:2: level 64 is out of range 0-63"},
      {"instrument a\n  carrier lvl=6\n", "t.score:2: unknown operator field 'lvl=6'"},
      {"carrier level=6\n", "t.score:1: 'carrier' belongs under an instrument"},
      {"voice 0 lead b\n", "t.score:1: no instrument 'b'"},
      {head + "speed 17\n", "t.score:3: speed 17 is out of range 1-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    try {
      dataset::compileScore(c.score, "t.score");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

class DatasetMusicPlay : public MachineTest {
 protected:
  DatasetMusicPlay() { backend.captureAudio(); }
  ~DatasetMusicPlay() override { StopMusic(); }

  Samples play(const Bytes& m, int seconds) {
    const std::size_t start = backend.capturedAudio().size();
    StartMusic(MusicEntry{std::make_shared<const Bytes>(m), static_cast<std::uint16_t>(m.size())});
    for (int s = 0; s < seconds; ++s) delay(1000);
    StopMusic();
    delay(10);
    const Samples& all = backend.capturedAudio();
    return Samples(all.begin() + static_cast<std::ptrdiff_t>(start),
                   all.begin() + static_cast<std::ptrdiff_t>(start + std::size_t{Rate} * seconds));
  }
};

// Loud enough in every half second (no gaps, not silent), never at the limits of the 16-bit
// output (no clipping). Listening runs also check that the repeat starts as the first pass did.
TEST_F(DatasetMusicPlay, EachTunePlaysLoudCleanAndUnbroken) {
  const bool listen = std::getenv("NIB_LISTEN") != nullptr;
  const int seconds = listen ? 70 : 3;
  for (const char* name : Tunes) {
    SCOPED_TRACE(name);
    const Bytes m = readModule(name);
    ASSERT_TRUE(isPlayableHscModule(m.data(), m.size()));
    const Samples s = play(m, seconds);
    ASSERT_EQ(s.size(), std::size_t{Rate} * seconds);
    std::string stem(name);
    stem.resize(stem.size() - 4);
    writeWav(std::filesystem::path(NIB_DATA_DIR) / ".." / "previews" / (stem + ".wav"), s);

    const auto [low, high] = std::minmax_element(s.begin(), s.end());
    EXPECT_GT(*low, -32768);
    EXPECT_LT(*high, 32767);
    EXPECT_GT(rms(s, 0, s.size()), 1500.0);
    for (std::size_t at = 0; at + Rate / 2 <= s.size(); at += Rate / 2) {
      EXPECT_GT(rms(s, at, at + Rate / 2), 300.0)
          << "quiet half second at " << static_cast<double>(at) / Rate;
    }

    if (!listen) continue;
    // The loudness outline of the first 3 seconds, in 20 ms steps, comes back at the repeat.
    const std::size_t repeat = static_cast<std::size_t>(ticksBeforeRepeat(m) * Rate / TickHz);
    ASSERT_LT(repeat + 3 * Rate, s.size());
    const std::size_t step = Rate / 50;
    double diff = 0, total = 0;
    for (std::size_t at = 0; at + step <= 3 * Rate; at += step) {
      const double a = rms(s, at, at + step), b = rms(s, repeat + at, repeat + at + step);
      diff += std::abs(a - b);
      total += a;
    }
    EXPECT_LT(diff / total, 0.1) << "the repeat at " << static_cast<double>(repeat) / Rate
                                 << " s differs";
  }
}

}  // namespace
}  // namespace nib
