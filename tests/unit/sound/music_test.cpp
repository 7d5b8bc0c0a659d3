// FM music on the headless machine: small modules written here, played through AdPlug's HSC
// player and the mixer, and listened to in the captured output.
#include "sound/music.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/hsc_player.h"
#include "machine_fixture.h"
#include "screen/timing.h"

namespace nib {
namespace {

using Samples = std::vector<std::int16_t>;

constexpr double TickHz = 18.2;
constexpr double SamplesPerTick = AudioMixer::OutputRate / TickHz;
constexpr double Audible = 300;  // rms of a held note is about 700
constexpr std::uint8_t KeyOff = 0x7f;
constexpr std::uint8_t EffectBreak = 0x01;  // next order position, row 0
constexpr int NoteLow = 45;                 // about 220 Hz
constexpr int NoteMid = 57;                 // about 440 Hz
constexpr int NoteHigh = 69;                // about 880 Hz

// A sine on the carrier: modulator at full attenuation, instant attack, held until key-off, then
// the fastest release. Carrier bytes come first in each pair.
constexpr std::array<std::uint8_t, 12> SineInstrument = {0x21, 0x21, 0x10, 0x3f, 0xf0, 0xf0,
                                                         0x0f, 0x0f, 0x00, 0x00, 0x00, 0x00};

// An HSC module built byte by byte: instrument slot 0 (the one channel 0 starts with), an order
// list, and cells.
struct Module {
  std::vector<std::uint8_t> bytes;

  explicit Module(int patterns = 1, std::initializer_list<std::uint8_t> order = {0})
      : bytes(1587 + 1152 * patterns, 0) {
    std::copy(SineInstrument.begin(), SineInstrument.end(), bytes.begin());
    std::fill(bytes.begin() + 1536, bytes.begin() + 1587, 0xff);
    std::copy(order.begin(), order.end(), bytes.begin() + 1536);
  }
  Module& cell(int pattern, int row, std::uint8_t note, std::uint8_t effect = 0, int channel = 0) {
    const std::size_t at = 1587 + pattern * 1152 + (row * 9 + channel) * 2;
    bytes[at] = note;
    bytes[at + 1] = effect;
    return *this;
  }
  MusicEntry entry() const {
    auto block = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    return MusicEntry{block, static_cast<std::uint16_t>(bytes.size())};
  }
};

// A note held for the whole pattern.
Module heldNote(int note) {
  return std::move(Module().cell(0, 0, static_cast<std::uint8_t>(note)));
}

double rms(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

bool silent(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] != 0) return false;
  }
  return true;
}

int peak(const Samples& s, std::size_t from, std::size_t to) {
  int most = 0;
  for (std::size_t i = from; i < to && i < s.size(); ++i)
    most = std::max(most, std::abs(int{s[i]}));
  return most;
}

// Pitch from sign changes; good enough for the sines played here.
double pitchHz(const Samples& s, std::size_t from, std::size_t length) {
  int changes = 0;
  for (std::size_t i = from + 1; i < from + length && i < s.size(); ++i) {
    if ((s[i - 1] < 0) != (s[i] < 0)) ++changes;
  }
  return changes / 2.0 * AudioMixer::OutputRate / static_cast<double>(length);
}

// Where notes begin: the first loud sample after at least 20 ms of near silence.
std::vector<std::size_t> onsets(const Samples& s) {
  std::vector<std::size_t> found;
  std::size_t quiet = 960;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > 300) {
      if (quiet >= 960) found.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return found;
}

class MusicTest : public MachineTest {
 protected:
  MusicTest() { backend.captureAudio(); }
  ~MusicTest() override { StopMusic(); }

  // What the machine plays over the next `ms` milliseconds.
  Samples listen(std::uint16_t ms) {
    const std::size_t start = backend.capturedAudio().size();
    delay(ms);
    const Samples& all = backend.capturedAudio();
    return Samples(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
  }
};

// A module that ends and the ticks on which its note starts as it repeats.
struct Repeat {
  std::string name;
  Module module;
  std::vector<int> noteTicks;
};

std::vector<Repeat> repeats() {
  // Row 0 a note, row 1 its key-off, row 2 slows the song to 4 ticks a row, row 3 ends the
  // pattern: 12 ticks a pass. A repeat that kept the slow speed would start its third pass at
  // tick 28 instead of 24.
  Module endMarker;
  endMarker.cell(0, 0, NoteMid).cell(0, 1, KeyOff).cell(0, 2, 0, 0xf3).cell(0, 3, 0, EffectBreak);
  // All 50 positions used: the note (6 ticks), then 49 one-row patterns of 2 ticks. The last
  // row keeps its 2 ticks before the song starts again at tick 104.
  Module allPositions(2, {1});
  std::fill(allPositions.bytes.begin() + 1537, allPositions.bytes.begin() + 1586, 0);
  allPositions.cell(1, 0, NoteMid).cell(1, 1, KeyOff).cell(1, 2, 0, EffectBreak);
  allPositions.cell(0, 0, 0, EffectBreak);
  return {{"EndMarker", endMarker, {0, 12, 24, 36}}, {"AllPositions", allPositions, {0, 104}}};
}

TEST_F(MusicTest, RepeatsTheModuleFromItsStartEachTime) {
  for (const Repeat& r : repeats()) {
    SCOPED_TRACE(r.name);
    MusicEntry entry = r.module.entry();
    StartMusic(entry);
    entry.block.reset();  // the player keeps nothing of the caller's block

    const int ticks = r.noteTicks.back() + 8;
    const Samples out = listen(static_cast<std::uint16_t>(ticks * 1000 / TickHz));
    StopMusic();
    const std::vector<std::size_t> starts = onsets(out);
    ASSERT_EQ(starts.size(), r.noteTicks.size());
    for (std::size_t pass = 0; pass < starts.size(); ++pass) {
      SCOPED_TRACE(pass);
      EXPECT_NEAR(static_cast<double>(starts[pass]), r.noteTicks[pass] * SamplesPerTick, 240);
      EXPECT_NEAR(pitchHz(out, starts[pass], 4800), 440, 15);
      EXPECT_GT(rms(out, starts[pass], starts[pass] + 4800), Audible);
    }
    EXPECT_LE(peak(out, starts[1] - 1920, starts[1] - 48), 1) << "the key-off is heard";
  }
}

TEST_F(MusicTest, FollowsTheModulesOwnJumpWhenItRepeats) {
  // Order: pattern 0 (low note), pattern 1 (high note), jump back to position 1. The low note
  // is an intro heard once; rewinding at the jump would bring it back.
  Module m(2, {0, 1, 0x81});
  m.cell(0, 0, NoteLow).cell(0, 1, KeyOff).cell(0, 3, 0, EffectBreak);
  m.cell(1, 0, NoteHigh).cell(1, 1, KeyOff).cell(1, 3, 0, EffectBreak);
  StartMusic(m.entry());

  const Samples out = listen(2500);
  const std::vector<std::size_t> starts = onsets(out);
  ASSERT_GE(starts.size(), 5u);
  EXPECT_NEAR(pitchHz(out, starts[0], 3840), 220, 15);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(static_cast<double>(starts[i]), 8.0 * static_cast<double>(i) * SamplesPerTick, 240);
    EXPECT_NEAR(pitchHz(out, starts[i], 3840), 880, 20);
  }
}

TEST_F(MusicTest, FadesOneStepPerTickToSilenceAndStartsAgainAtFullVolume) {
  StartMusic(heldNote(NoteHigh).entry());
  const double full = rms(listen(500));
  ASSERT_GT(full, Audible);

  FadeOutMusic();
  const Samples fading = listen(5000);
  // Halfway through the 63 steps the level is about half; after the last step, nothing.
  const std::size_t half = static_cast<std::size_t>(31.5 * SamplesPerTick);
  EXPECT_NEAR(rms(fading, half - 2400, half + 2400) / full, 0.5, 0.1);
  EXPECT_FALSE(silent(fading, static_cast<std::size_t>(61 * SamplesPerTick),
                      static_cast<std::size_t>(62 * SamplesPerTick)));
  EXPECT_TRUE(silent(fading, static_cast<std::size_t>(64 * SamplesPerTick)));

  // The next start replaces the faded module and is heard at full volume.
  StartMusic(heldNote(NoteLow).entry());
  const Samples next = listen(500);
  EXPECT_NEAR(rms(next) / full, 1.0, 0.15);
  EXPECT_NEAR(pitchHz(next, 2400, 19200), 220, 10);
}

TEST_F(MusicTest, ASecondStartReplacesTheFirst) {
  StartMusic(heldNote(NoteHigh).entry());
  EXPECT_NEAR(pitchHz(listen(500), 2400, 19200), 880, 10);
  StartMusic(heldNote(NoteLow).entry());
  EXPECT_NEAR(pitchHz(listen(500), 2400, 19200), 220, 10);
}

TEST_F(MusicTest, StopSilencesAtOnceAndLeavesRoomForTheNextStart) {
  StartMusic(heldNote(NoteMid).entry());
  ASSERT_GT(rms(listen(300)), Audible);
  StopMusic();
  EXPECT_TRUE(silent(listen(1000)));
  // Fading or stopping nothing is harmless.
  FadeOutMusic();
  StopMusic();
  EXPECT_TRUE(silent(listen(200)));
  StartMusic(heldNote(NoteMid).entry());
  EXPECT_GT(rms(listen(300)), Audible);
}

TEST_F(MusicTest, WithoutAudioOutputNothingHappens) {
  backend.removeAudio();
  StartMusic(heldNote(NoteMid).entry());
  FadeOutMusic();
  StopMusic();
  delay(500);
  EXPECT_TRUE(backend.capturedAudio().empty());
}

// Modules the player must not be given, each one fault away from a playable module.
struct Refused {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Refused> refusedModules() {
  auto withOrder = [](int patterns, std::initializer_list<std::uint8_t> order) {
    return Module(patterns, order).cell(0, 0, NoteMid).bytes;
  };
  std::vector<std::uint8_t> shortByOne = heldNote(NoteMid).bytes;
  shortByOne.pop_back();
  std::vector<std::uint8_t> garbage(4000);
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return {
      {"ShorterThanOnePattern", shortByOne},
      {"LongerThanFiftyPatterns", std::vector<std::uint8_t>(HscMaxSize + 1, 0)},
      {"StartsAtTheEnd", withOrder(1, {0xff})},
      {"StartsOnAMissingPattern", withOrder(1, {1})},
      {"StartsOnAJump", withOrder(2, {0x81, 0})},
      {"JumpsToTheEnd", withOrder(3, {0, 0x82, 0xff})},
      {"JumpsToAJump", withOrder(3, {0, 0x82, 0x81})},
      {"JumpsToAMissingPattern", withOrder(3, {0, 0x82, 5})},
      {"SelectsInstrumentPastTheTable", Module().cell(0, 1, 0x80, 0x80).bytes},
      {"SelectsInstrument255InALaterPattern",
       Module(2, {0, 1}).cell(0, 0, NoteMid).cell(1, 63, 0xff, 0xff, 8).bytes},
      {"Garbage", garbage},
  };
}

TEST_F(MusicTest, RefusedModulesAndEmptyEntriesAreSkippedAndTheTunePlayingGoesOn) {
  std::vector<std::pair<std::string, MusicEntry>> skipped = {
      {"NoBlock", MusicEntry{}},
      {"ZeroSize", MusicEntry{std::make_shared<const std::vector<std::uint8_t>>(), 0}},
  };
  for (const Refused& r : refusedModules()) {
    EXPECT_FALSE(isPlayableHscModule(r.bytes.data(), r.bytes.size())) << r.name;
    EXPECT_EQ(makeHscMusic(r.bytes.data(), r.bytes.size()), nullptr) << r.name;
    auto block = std::make_shared<const std::vector<std::uint8_t>>(r.bytes);
    skipped.push_back({r.name, MusicEntry{block, static_cast<std::uint16_t>(r.bytes.size())}});
  }

  for (const auto& [name, entry] : skipped) {
    SCOPED_TRACE(name);
    StopMusic();
    StartMusic(entry);
    EXPECT_TRUE(silent(listen(200)));

    StartMusic(heldNote(NoteHigh).entry());
    listen(100);
    StartMusic(entry);
    EXPECT_NEAR(pitchHz(listen(300), 0, 14400), 880, 10);
  }
}

TEST(HscModuleTest, AcceptsEverySizeAndOrderListThePlayerHandles) {
  Module smallest;
  Module largest(50, {0, 49, 0x81});
  largest.bytes.push_back(0x5a);  // a stray byte after the last whole pattern is ignored
  Module jumps(3, {2, 0, 1, 0x80, 0x82});
  Module lastInstrument = std::move(Module().cell(0, 0, 0x80, 127).cell(0, 1, NoteMid));
  lastInstrument.bytes.push_back(0xff);  // a stray byte that looks like a select is not a cell
  ASSERT_EQ(smallest.bytes.size(), HscMinSize);
  ASSERT_EQ(largest.bytes.size(), HscMaxSize);
  for (const Module* m : {&smallest, &largest, &jumps, &lastInstrument}) {
    EXPECT_TRUE(isPlayableHscModule(m->bytes.data(), m->bytes.size())) << m->bytes.size();
    EXPECT_NE(makeHscMusic(m->bytes.data(), m->bytes.size()), nullptr) << m->bytes.size();
  }
}

// Random bytes with a playable order list: whatever the player makes of them, it stays inside
// its tables and the block (the sanitizer build watches), and its output repeats exactly.
TEST(HscModuleTest, PlaysRandomModulesWithoutFaultAndTheSameEachRun) {
  std::mt19937 random(2024);
  int played = 0;
  for (int round = 0; round < 12; ++round) {
    std::vector<std::uint8_t> bytes(HscMinSize + random() % 6000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    bytes[1536] = 0;
    // Instrument selects name one of the 128 instruments; anything else is refused.
    for (std::size_t at = 1587; at + 1 < bytes.size(); at += 2) {
      if (bytes[at] >= 0x80) bytes[at + 1] &= 0x7f;
    }
    if (round % 2 == 0) std::fill(bytes.begin() + 1537, bytes.begin() + 1587, 0xff);
    auto a = makeHscMusic(bytes.data(), bytes.size());
    auto b = makeHscMusic(bytes.data(), bytes.size());
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) continue;
    ++played;
    Samples outA(1200), outB(1200);
    for (int tick = 0; tick < 60; ++tick) {
      a->tick();
      b->tick();
      a->generate(outA.data(), static_cast<int>(outA.size()));
      b->generate(outB.data(), static_cast<int>(outB.size()));
      ASSERT_EQ(outA, outB) << "round " << round << " tick " << tick;
    }
  }
  EXPECT_GE(played, 6);
}

}  // namespace
}  // namespace nib
