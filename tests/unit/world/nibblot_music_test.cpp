// Power mode's tunes, heard on the headless machine: which module Nibblot starts with a Cracker and
// when power ends, whether the card is needed for it, and the exact tick of the fight tune's fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "host/audio_mixer.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "world/nibblot.h"
#include "world_fixture.h"

namespace nib {
namespace {

// A music level as the mix gives it out.
std::int16_t heardAt(int level) {
  return static_cast<std::int16_t>(level * AudioMixer::MusicGain / 256);
}

// HSC notes a zero-crossing count tells apart: about 220, 440 and 880 Hz.
constexpr std::uint8_t NoteLevelA = 45;
constexpr std::uint8_t NoteLevelB = 57;
constexpr std::uint8_t NoteFight = 69;

// A module holding one sine note for its whole pattern: instrument 0 is a sine on the carrier,
// the order list plays pattern 0 for ever.
MusicEntry heldNote(std::uint8_t note) {
  std::vector<std::uint8_t> bytes(1587 + 1152, 0);
  const std::uint8_t sine[12] = {0x21, 0x21, 0x10, 0x3f, 0xf0, 0xf0,
                                 0x0f, 0x0f, 0x00, 0x00, 0x00, 0x00};
  std::copy(std::begin(sine), std::end(sine), bytes.begin());
  std::fill(bytes.begin() + 1536, bytes.begin() + 1587, 0xff);
  bytes[1536] = 0;     // order 0: pattern 0
  bytes[1587] = note;  // pattern 0, row 0, channel 0
  auto block = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return MusicEntry{block, static_cast<std::uint16_t>(block->size())};
}

// A music source updated every millisecond that plays a steady level, so each fade step shows
// in the very tick it is taken: 100 per step from 6300.
class SteadyMusic : public MusicSource {
 public:
  double tickRate() const override { return 1000; }
  void tick() override {}
  void generate(std::int16_t* out, int count) override { std::fill(out, out + count, 6300); }
};

// Listed after Nibblot: notes its power timer and the generator's state at the end of each
// tick's actor steps, and runs the test's actions by tick.
class TuneProbe : public TestActor {
 public:
  explicit TuneProbe(Level& owner) : TestActor(owner, CellPos{0, 19}, DirNone) {}
  void Step() override {
    timers.push_back(static_cast<const Nibblot&>(*level.nibblot).powerTimer);
    seeds.push_back(randomGenerator().SeedValue());
    if (auto it = at.find(level.tick); it != at.end()) it->second();
    if (level.tick == stopAt) KeyState[KeyEsc] = 1;
    Advance();
  }
  std::vector<std::uint16_t> timers;  // by tick
  std::vector<std::uint32_t> seeds;   // by tick
  std::map<std::int32_t, std::function<void()>> at;
  std::int32_t stopAt = -1;
};

class TuneTest : public WorldTest {
 protected:
  // The Cracker lies right of Nibblot's home; the Food behind the wall keeps the level going.
  static constexpr std::int32_t CrackerTick = 161;  // 11 steps of 16 ticks, eaten at the centre
  static constexpr std::int32_t FadeTick = CrackerTick + 9000 - 2000;

  void start() {
    maze = mazeFromText({"########", "#No  #.#", "########"});
    level = std::make_unique<Level>(LevelCapacity, maze);
    level->ScanMaze();
    level->AddActor(std::make_unique<Nibblot>(*level), true);
    probe = static_cast<TuneProbe*>(level->Add(std::make_unique<TuneProbe>(*level)));
    installKeyboard();
    tickZero = machine.now();
    keysAtTick(0, {DirRight});
    keysAtTick(CrackerTick + 2, {DirNone});  // stands on the eaten Cracker
  }
  void listen() {
    audioZero = machine.now();
    backend.captureAudio();
  }
  // Captured samples of run-loop ticks [from, to): their 1 ms waits.
  std::vector<std::int16_t> heard(std::int32_t from, std::int32_t to) const {
    const auto& all = backend.capturedAudio();
    auto index = [this, &all](std::int32_t tick) {
      const std::uint64_t at = (tickZero + static_cast<std::uint64_t>(tick) * 1000 - audioZero) *
                               AudioMixer::OutputRate / 1000000;
      return std::min<std::size_t>(at, all.size());
    };
    return {all.begin() + static_cast<std::ptrdiff_t>(index(from)),
            all.begin() + static_cast<std::ptrdiff_t>(index(to))};
  }
  static double rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
  }
  // Which of the three notes sounds: sign changes per millisecond are about 0.44, 0.88, 1.76.
  static std::uint8_t noteOf(const std::vector<std::int16_t>& s) {
    int changes = 0;
    for (std::size_t i = 1; i < s.size(); ++i) changes += (s[i - 1] < 0) != (s[i] < 0);
    const double perMs = changes * 48.0 / static_cast<double>(s.size());
    if (rms(s) < 50) return 0;
    return perMs < 0.66 ? NoteLevelA : perMs < 1.32 ? NoteLevelB : NoteFight;
  }

  MazeGrid maze;
  std::unique_ptr<Level> level;
  TuneProbe* probe = nullptr;
  std::uint64_t audioZero = 0;
};

TEST_F(TuneTest, ACrackerStartsTheFightTuneAndTheEndOfPowerOneOfTheTwoLevelTunesAtRandom) {
  musicTable[MusicLevelA] = heldNote(NoteLevelA);
  musicTable[MusicLevelB] = heldNote(NoteLevelB);
  musicTable[MusicFight] = heldNote(NoteFight);
  SoundCardPresent = true;
  const std::int32_t powerOff = CrackerTick + 9000;
  std::set<std::uint8_t> levelTunes;
  listen();
  for (std::uint32_t seed = 1; seed <= 16 && levelTunes.size() < 2; ++seed) {
    SCOPED_TRACE(seed);
    StopMusic();
    start();
    randomGenerator().Seed(seed);
    probe->stopAt = powerOff + 300;
    ASSERT_EQ(level->Run(), RunQuit);
    EXPECT_EQ(rms(heard(0, CrackerTick)), 0) << "no tune before the Cracker";
    EXPECT_EQ(noteOf(heard(CrackerTick + 1, CrackerTick + 301)), NoteFight);
    // Still the fight tune, fading, up to the end of power mode.
    EXPECT_EQ(noteOf(heard(powerOff - 300, powerOff)), NoteFight);
    const double full = rms(heard(FadeTick - 300, FadeTick));
    EXPECT_GT(full, 300);
    const double faded = rms(heard(FadeTick + 900, FadeTick + 1000));  // 16 or 17 steps of 63
    EXPECT_LT(faded, full * 0.8);
    EXPECT_GT(faded, full * 0.68);
    // The level tune is the one the generator draws right then, at full volume again.
    RandomGenerator before(probe->seeds.at(powerOff - 1));
    const std::uint8_t drawn = before.Next(2) == 0 ? NoteLevelA : NoteLevelB;
    EXPECT_EQ(probe->seeds.at(powerOff), before.SeedValue()) << "one draw for the tune";
    const std::vector<std::int16_t> after = heard(powerOff + 1, powerOff + 301);
    EXPECT_EQ(noteOf(after), drawn);
    EXPECT_GT(rms(after), full * 0.9);
    levelTunes.insert(noteOf(after));
  }
  EXPECT_EQ(levelTunes.size(), 2u) << "both level tunes come up";
  StopMusic();
}

TEST_F(TuneTest, WithoutTheCardNoTuneStartsAndNoTuneIsDrawn) {
  musicTable[MusicLevelA] = heldNote(NoteLevelA);
  musicTable[MusicLevelB] = heldNote(NoteLevelB);
  musicTable[MusicFight] = heldNote(NoteFight);
  std::uint32_t seedAfter[2] = {};
  listen();
  for (bool card : {false, true}) {
    SCOPED_TRACE(card ? "card" : "no card");
    StopMusic();
    SoundCardPresent = card;
    start();
    randomGenerator().Seed(99);
    probe->stopAt = CrackerTick + 9000 + 100;
    ASSERT_EQ(level->Run(), RunQuit);
    EXPECT_EQ(rms(heard(0, CrackerTick + 9100)) > 0, card);
    seedAfter[card] = randomGenerator().SeedValue();
  }
  RandomGenerator silent(seedAfter[0]);
  silent.Next(2);
  EXPECT_EQ(silent.SeedValue(), seedAfter[1]) << "the card's run draws once more: the tune";
  StopMusic();
}

TEST_F(TuneTest, TheFadeComesOnTheTickThePowerTimerReaches2000EvenWithoutTheCard) {
  struct Row {
    const char* what;
    bool card;
    std::int32_t eatenAt;  // an AteMousnter signal after Nibblot's step of that tick
    std::int32_t fadeAt;
  } rows[] = {
      {"no card", false, -1, FadeTick},
      {"with the card", true, -1, FadeTick},
      {"a Mousnter eaten with 2001 left", false, FadeTick - 1, FadeTick + 500},
      {"a Mousnter eaten with 2000 left", false, FadeTick, FadeTick},
  };
  listen();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SoundCardPresent = r.card;  // the music table is empty: Nibblot's StartMusic does nothing
    start();
    machine.audio()->startMusic(std::make_unique<SteadyMusic>());
    if (r.eatenAt >= 0) {
      probe->at[r.eatenAt] = [this] { level->nibblot->Signal(Actor::AteMousnter, true); };
    }
    probe->stopAt = r.fadeAt + 100;
    ASSERT_EQ(level->Run(), RunQuit);
    EXPECT_EQ(probe->timers.at(static_cast<std::size_t>(r.fadeAt)), 2000);
    // Full volume up to the tick of the call; from the next tick's wait one step a millisecond.
    const std::vector<std::int16_t> before = heard(CrackerTick, r.fadeAt + 1);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(),
                            [](std::int16_t v) { return v == heardAt(6300); }));
    for (int k = 1; k <= 5; ++k) {
      const std::vector<std::int16_t> step = heard(r.fadeAt + k, r.fadeAt + k + 1);
      ASSERT_FALSE(step.empty());
      EXPECT_EQ(step.front(), heardAt(6300 - 100 * k)) << "tick " << r.fadeAt + k;
      EXPECT_EQ(step.back(), heardAt(6300 - 100 * k)) << "tick " << r.fadeAt + k;
    }
    StopMusic();
  }
}

}  // namespace
}  // namespace nib
