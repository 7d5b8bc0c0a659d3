// The balance of the sound over a minute of the real game: music and effects both heard, and
// nothing at full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/startup.h"
#include "game_fixture.h"
#include "host/audio_mixer.h"
#include "host/headless/headless_backend.h"
#include "machine/runner.h"

namespace nib {
namespace {

class MixBalanceTest : public GameDataTest {};

TEST_F(MixBalanceTest, MusicAndEffectsStayWithinSixDecibelsWithoutClipping) {
  constexpr std::uint64_t Second = 1000000, Length = 60 * Second;
  HeadlessBackend backend;
  backend.captureAudio();
  // Arrows four times a second, F12 every 15 s: level numbers roar, levels start their sounds
  // and tunes, Nibblot eats, runs into doors and is caught.
  std::mt19937 random(7);
  const std::uint8_t arrows[] = {0x48, 0x50, 0x4B, 0x4D};
  for (std::uint64_t t = Second / 2; t < Length; t += Second / 4) {
    if (t % (15 * Second) < Second / 4 && t > Second) {
      backend.scheduleBytes(t, {0x58});
      backend.scheduleBytes(t + 80000, {0xD8});
    } else {
      const std::uint8_t key = arrows[random() % 4];
      backend.scheduleBytes(t, {0xE0, key});
      backend.scheduleBytes(t + 80000, {0xE0, static_cast<std::uint8_t>(key | 0x80)});
    }
  }
  backend.onPresent([&backend](const Display&) {
    if (backend.now() >= Length) backend.requestQuit();
  });
  runProgram(backend, GameMain);

  const AudioMixer::Levels& l = backend.audio()->levels();
  const double minute = 60.0 * AudioMixer::OutputRate;
  ASSERT_GT(static_cast<double>(l.musicFrames), minute * 0.8) << "the music hardly played";
  ASSERT_GT(static_cast<double>(l.voiceFrames), minute * 0.05) << "hardly any effects played";
  const double db = 20 * std::log10(l.musicRms() / l.voiceRms());
  EXPECT_LE(std::abs(db), 6.0) << "music " << l.musicRms() << ", effects " << l.voiceRms();
  EXPECT_EQ(l.fullScaleFrames, 0u);
  EXPECT_LT(l.peak, 32767);
}

}  // namespace
}  // namespace nib
