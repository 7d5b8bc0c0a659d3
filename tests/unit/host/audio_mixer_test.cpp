// SPDX-License-Identifier: GPL-2.0-or-later
// The mix of the sample voice and the music: update timing, fading, resampling, replacing.
#include "host/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "host/hsc_player.h"

namespace nib {
namespace {

// A music source that plays a constant level and records when it was updated.
class CountingSource : public MusicSource {
 public:
  CountingSource(double rate, std::vector<std::uint64_t>* ticks, std::int16_t level = 6300)
      : rate_(rate), ticks_(ticks), level_(level) {}
  double tickRate() const override { return rate_; }
  void tick() override { ticks_->push_back(position_); }
  void generate(std::int16_t* out, int count) override {
    std::fill(out, out + count, level_);
    position_ += static_cast<std::uint64_t>(count);
  }

 private:
  double rate_;
  std::vector<std::uint64_t>* ticks_;
  std::int16_t level_;
  std::uint64_t position_ = 0;
};

// What the mix gives out for a music level and for an 8-bit voice sample's distance from 128.
int music(int level) {
  return level * AudioMixer::MusicGain / 256;
}
int voice(int fromMiddle) {
  return fromMiddle * AudioMixer::VoiceGain;
}

std::vector<std::int16_t> renderIn(AudioMixer& mixer, int total, int chunk) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(total));
  for (int done = 0; done < total; done += chunk) {
    mixer.render(out.data() + done, std::min(chunk, total - done));
  }
  return out;
}

TEST(AudioMixer, MusicUpdatesFallOnTheSameSamplesWhateverTheBufferSize) {
  const double rate = 1193182.0 / 65536.0;  // the PC timer's 18.2 Hz
  std::vector<std::vector<std::uint64_t>> runs;
  for (int chunk : {512, 441, 4096, 1}) {
    std::vector<std::uint64_t> ticks;
    AudioMixer mixer;
    mixer.startMusic(std::make_unique<CountingSource>(rate, &ticks));
    renderIn(mixer, AudioMixer::OutputRate * 2, chunk);
    runs.push_back(ticks);
  }
  for (const auto& r : runs) EXPECT_EQ(r, runs[0]);
  // 2 s hold 37 updates (at 0 and every 2636.4 samples), with no drift across the run.
  ASSERT_EQ(runs[0].size(), 37u);
  EXPECT_EQ(runs[0][0], 0u);
  EXPECT_NEAR(static_cast<double>(runs[0][36]), 36 * AudioMixer::OutputRate / rate, 1.0);
}

TEST(AudioMixer, FadeLowersTheMusicStepByStepToSilenceAndPlaysOn) {
  std::vector<std::uint64_t> ticks;
  AudioMixer mixer;
  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));  // 480 samples an update
  renderIn(mixer, 480, 480);
  mixer.fadeOutMusic();
  const auto faded = renderIn(mixer, 480 * 70, 480);
  EXPECT_EQ(faded[0], music(6300 * 62 / 63));  // the first update of the fade takes one step
  EXPECT_EQ(faded[480 * 9], music(6300 * 53 / 63));
  EXPECT_EQ(faded[480 * 62], 0);  // 63 steps: silent
  EXPECT_EQ(faded[480 * 69], 0);
  EXPECT_EQ(ticks.size(), 71u);  // the player kept being updated
}

TEST(AudioMixer, StopSilencesAndAStartPlaysAtFullVolumeAgain) {
  std::vector<std::uint64_t> ticks;
  AudioMixer mixer;
  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));
  mixer.fadeOutMusic();
  renderIn(mixer, 4800, 480);
  mixer.stopMusic();
  EXPECT_EQ(renderIn(mixer, 480, 480), std::vector<std::int16_t>(480, 0));
  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));
  EXPECT_EQ(renderIn(mixer, 480, 480)[0], music(6300));
}

TEST(AudioMixer, TheVoicePlaysItsSamplesAtTheirRateAndANewSoundCutsItOff) {
  AudioMixer mixer;
  auto ramp = std::make_shared<std::vector<std::uint8_t>>();
  for (int i = 0; i < 100; ++i) ramp->push_back(static_cast<std::uint8_t>(128 + i));
  mixer.playSample(ramp, 24000);  // half the output rate: each sample lasts two frames
  const auto out = renderIn(mixer, 260, 64);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], voice(1));
  EXPECT_EQ(out[3], voice(3) / 2);  // halfway to the next sample
  EXPECT_EQ(out[198], voice(99));
  EXPECT_EQ(out[200], 0);  // the sound has ended
  EXPECT_EQ(out[259], 0);

  mixer.playSample(ramp, 48000);
  renderIn(mixer, 50, 50);
  auto low = std::make_shared<std::vector<std::uint8_t>>(10, std::uint8_t{0});
  mixer.playSample(low, 48000);
  EXPECT_EQ(renderIn(mixer, 1, 1)[0], voice(-128));  // the new sound from its first sample
}

TEST(AudioMixer, NothingPlaysForAnEmptySoundOrARateOfZero) {
  AudioMixer mixer;
  auto loud = std::make_shared<std::vector<std::uint8_t>>(100, std::uint8_t{255});
  mixer.playSample(loud, 0);
  EXPECT_EQ(renderIn(mixer, 64, 64), std::vector<std::int16_t>(64, 0));
  mixer.playSample(std::make_shared<std::vector<std::uint8_t>>(), 11025);
  EXPECT_EQ(renderIn(mixer, 64, 64), std::vector<std::int16_t>(64, 0));
}

TEST(AudioMixer, VoiceAndMusicAddAndClip) {
  std::vector<std::uint64_t> ticks;
  AudioMixer mixer;
  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));
  mixer.playSample(std::make_shared<std::vector<std::uint8_t>>(10, std::uint8_t{255}), 48000);
  const auto out = renderIn(mixer, 20, 20);
  EXPECT_EQ(out[0], music(6300) + voice(127));
  EXPECT_EQ(out[15], music(6300));
  EXPECT_EQ(mixer.levels().fullScaleFrames, 0u);

  // The loudest the chip gives, under the loudest sample: held at full scale, not wrapped.
  AudioMixer loud;
  loud.startMusic(std::make_unique<CountingSource>(100.0, &ticks, std::int16_t{32767}));
  loud.playSample(std::make_shared<std::vector<std::uint8_t>>(10, std::uint8_t{255}), 48000);
  EXPECT_EQ(renderIn(loud, 1, 1)[0], 32767);
  EXPECT_EQ(loud.levels().fullScaleFrames, 1u);
  EXPECT_EQ(loud.levels().peak, 32767);
}

// The meters: each part's loudness over the frames it sounded in.
TEST(AudioMixer, LevelsMeasureEachPartWhileItSounds) {
  std::vector<std::uint64_t> ticks;
  AudioMixer mixer;
  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks, std::int16_t{-2000}));
  auto square = std::make_shared<std::vector<std::uint8_t>>();
  for (int i = 0; i < 480; ++i) square->push_back(i % 2 ? 228 : 28);  // 100 from the middle
  mixer.playSample(square, 48000);
  renderIn(mixer, 4800, 480);  // the voice sounds in the first tenth only
  const AudioMixer::Levels& l = mixer.levels();
  EXPECT_EQ(l.musicFrames, 4800u);
  EXPECT_EQ(l.voiceFrames, 480u);
  EXPECT_DOUBLE_EQ(l.musicRms(), std::abs(music(-2000)));
  EXPECT_DOUBLE_EQ(l.voiceRms(), voice(100));
  EXPECT_EQ(l.peak, std::abs(music(-2000) - voice(100)));
}

// Each part alone, by numbers worked out by hand: a chip level of 1000 is raised by 288/256 to
// 1125, a voice byte of 228 (100 above the middle) lowered to 100 x 112 = 11200. Alone, each still
// moves the peak and its own meter, and a tune faded to nothing is metered for as long as it plays.
TEST(AudioMixer, EachPartAloneSoundsAtItsGainAndIsMetered) {
  struct Case {
    const char* what;
    bool music, voice, fade;
    int first, peak;
    std::uint64_t musicFrames, voiceFrames;
  } cases[] = {
      {"music alone", true, false, false, 1125, 1125, 48000, 0},
      {"voice alone", false, true, false, 11200, 11200, 0, 480},
      {"music faded to silence", true, false, true, 1125, 1125, 48000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint64_t> ticks;
    AudioMixer mixer;
    if (c.music) {
      mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks, std::int16_t{1000}));
    }
    if (c.voice) {
      mixer.playSample(std::make_shared<std::vector<std::uint8_t>>(480, std::uint8_t{228}), 48000);
    }
    const auto first = renderIn(mixer, 480, 480);
    if (c.fade) mixer.fadeOutMusic();
    const auto rest = renderIn(mixer, 480 * 99, 480);  // a fade is silent after 63 updates
    EXPECT_EQ(first[0], c.first);
    EXPECT_EQ(first[479], c.first);
    if (c.fade) {
      EXPECT_EQ(rest.back(), 0);
    }
    const AudioMixer::Levels& l = mixer.levels();
    EXPECT_EQ(l.peak, c.peak);
    EXPECT_EQ(l.musicFrames, c.musicFrames);
    EXPECT_EQ(l.voiceFrames, c.voiceFrames);
  }
}

// Silence costs no synthesis: a player faded to nothing is still updated, as the program relies on
// its playing on, but the chip renders nothing until a new start.
TEST(AudioMixer, AFadedOutPlayerIsUpdatedButTheChipRendersNothing) {
  std::vector<std::uint64_t> ticks;  // the samples the chip had rendered at each update
  AudioMixer mixer;
  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));
  mixer.fadeOutMusic();
  const auto out = renderIn(mixer, 480 * 100, 480);
  EXPECT_EQ(out[480 * 61], music(6300 * 1 / 63));
  EXPECT_EQ(std::count(out.begin() + 480 * 62, out.end(), 0), 480 * 38);
  ASSERT_EQ(ticks.size(), 100u);
  EXPECT_EQ(ticks[62], 480u * 62) << "rendered up to the update that reached silence";
  EXPECT_EQ(ticks[99], ticks[62]) << "and nothing since";

  mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));
  EXPECT_EQ(renderIn(mixer, 480, 480)[0], music(6300));
}

// After silence the next sound starts on the frame of its command, in full, with nothing before
// it: the quiet path must not swallow or hold back a start.
TEST(AudioMixer, TheFirstSoundAfterSilenceStartsOnItsFrame) {
  auto step = std::make_shared<std::vector<std::uint8_t>>(2000, std::uint8_t{200});
  std::vector<std::uint64_t> ticks;
  struct Case {
    const char* name;
    void (*start)(AudioMixer&, std::shared_ptr<std::vector<std::uint8_t>>&,
                  std::vector<std::uint64_t>&);
    int first;  // what the first frame of the sound holds
  };
  const Case cases[] = {
      {"sample", [](AudioMixer& m, auto& s, auto&) { m.playSample(s, 48000); }, voice(72)},
      {"music",
       [](AudioMixer& m, auto&, auto& t) {
         m.startMusic(std::make_unique<CountingSource>(100.0, &t));
       },
       music(6300)},
  };
  for (const Case& c : cases) {
    AudioMixer mixer;
    // A second of silence, after a sound that ended and music that was stopped.
    mixer.playSample(std::make_shared<std::vector<std::uint8_t>>(10, std::uint8_t{255}), 48000);
    mixer.startMusic(std::make_unique<CountingSource>(100.0, &ticks));
    renderIn(mixer, 480, 480);
    mixer.stopMusic();
    EXPECT_EQ(renderIn(mixer, 48000, 512), std::vector<std::int16_t>(48000, 0)) << c.name;
    c.start(mixer, step, ticks);
    const auto out = renderIn(mixer, 512, 512);
    EXPECT_EQ(out[0], c.first) << c.name;
    EXPECT_EQ(out[511], c.first) << c.name;
  }
}

}  // namespace
}  // namespace nib

namespace nib {
namespace {

// Commands given for set times start on the frames of those times, however the device splits
// the mix: a real module on the FM chip and a voice, in buffers of 1, 441 and 4,800 frames.
TEST(AudioMixer, TimedCommandsGiveTheSameMixWhateverTheBufferSize) {
  std::ifstream in(std::string(NIB_DATA_DIR) + "/FIGHT.HSC", std::ios::binary);
  const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(module.empty());
  const auto blip = std::make_shared<const std::vector<std::uint8_t>>(2000, std::uint8_t{200});
  std::vector<std::vector<std::int16_t>> runs;
  for (int chunk : {4800, 441, 1}) {
    AudioMixer mixer;
    mixer.syncClock(0, 0, UINT64_MAX);
    mixer.startMusic(makeHscMusic(module.data(), module.size()), 12345);
    mixer.playSample(blip, 11025, 250000);
    mixer.fadeOutMusic(400000);
    mixer.playSample(blip, 22050, 400021);
    runs.push_back(renderIn(mixer, AudioMixer::OutputRate, chunk));
  }
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
  // Nothing before the music's time, then the music from its frame on.
  EXPECT_TRUE(std::all_of(runs[0].begin(), runs[0].begin() + 592, [](auto s) { return s == 0; }));
}

}  // namespace
}  // namespace nib
