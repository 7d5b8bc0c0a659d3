// The mix of the sample voice and the music: update timing, fading, resampling, replacing.
#include "host/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace nib
