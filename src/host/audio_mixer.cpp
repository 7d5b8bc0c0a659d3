// Mixing the sample voice and the FM music; the music player's updates fall on exact samples.
#include "host/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nib {

// Turns queued commands into one mono stream of 16-bit samples. The program's calls only append to
// pending_ under the mutex; render takes them over at its start, so a command takes effect at the
// beginning of a block. The music is then written over the zeroed block, the voice is added on
// top, and a last pass measures the mix. The voice, the music and their positions are touched by
// the rendering side alone, without a lock.
AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

void AudioMixer::playSample(std::shared_ptr<const std::vector<std::uint8_t>> samples,
                            std::uint32_t rate) {
  std::lock_guard lock(commandsMutex_);
  pending_.push_back(Command{Command::PlaySample, std::move(samples), rate, nullptr});
  ++counts_.samples;
}

void AudioMixer::startMusic(std::unique_ptr<MusicSource> music) {
  std::lock_guard lock(commandsMutex_);
  pending_.push_back(Command{Command::StartMusic, nullptr, 0, std::move(music)});
  ++counts_.musicStarts;
}

void AudioMixer::fadeOutMusic() {
  std::lock_guard lock(commandsMutex_);
  pending_.push_back(Command{Command::FadeOut, nullptr, 0, nullptr});
  ++counts_.musicFades;
}

void AudioMixer::stopMusic() {
  std::lock_guard lock(commandsMutex_);
  pending_.push_back(Command{Command::StopMusic, nullptr, 0, nullptr});
  ++counts_.musicStops;
}

AudioMixer::CommandCounts AudioMixer::commandCounts() {
  std::lock_guard lock(commandsMutex_);
  return counts_;
}

void AudioMixer::applyCommands() {
  {
    std::lock_guard lock(commandsMutex_);
    // pending_ receives the old applying_ here, so that list must be cleared after use or its
    // commands would run again.
    applying_.swap(pending_);
  }
  for (Command& c : applying_) {
    switch (c.kind) {
      case Command::PlaySample:
        // At a rate of 0 the position would never move on and the voice would never end.
        voice_ = c.rate != 0 && c.samples && !c.samples->empty() ? std::move(c.samples) : nullptr;
        voiceRate_ = c.rate;
        voicePosition_ = 0;
        break;
      case Command::StartMusic:
        music_ = std::move(c.music);
        musicVolume_ = FadeSteps;
        fading_ = false;
        samplesToTick_ = 0;
        break;
      case Command::FadeOut:
        fading_ = true;
        break;
      case Command::StopMusic:
        music_.reset();
        fading_ = false;
        break;
    }
  }
  applying_.clear();
}

void AudioMixer::render(std::int16_t* out, int count) {
  applyCommands();
  std::fill(out, out + count, std::int16_t{0});

  // The music: generated in runs between the player's updates.
  if (music_) {
    scratch_.resize(count);
    const double tickLength = OutputRate / music_->tickRate();
    int done = 0;
    while (done < count) {
      // The fraction left over carries into the next interval and the next block. At 18.2 Hz a
      // tick lasts about 2,637.36 samples, so runs of 2,637, 2,637 and 2,638 follow each other and
      // the tempo does not drift.
      if (samplesToTick_ < 1) {
        music_->tick();
        if (fading_ && musicVolume_ > 0) --musicVolume_;
        samplesToTick_ += tickLength;
      }
      const int run = std::min(count - done, static_cast<int>(samplesToTick_));
      music_->generate(scratch_.data() + done, run);
      done += run;
      samplesToTick_ -= run;
    }
    for (int i = 0; i < count; ++i) {
      const int sample = scratch_[i] * musicVolume_ / FadeSteps * MusicGain / 256;
      out[i] = static_cast<std::int16_t>(std::clamp(sample, -32767, 32767));
      levels_.musicSquares += static_cast<double>(sample) * sample;
    }
    levels_.musicFrames += static_cast<std::uint64_t>(count);
  }

  // The voice: the card's samples at their own rate, linearly interpolated to the output rate.
  if (voice_) {
    const std::vector<std::uint8_t>& v = *voice_;
    for (int i = 0; i < count; ++i) {
      // Computed from the frame count each time, so no rounding builds up: at 11,025 Hz frame 100
      // gives 1,102,500, which is index 22 and frac 46,500.
      const std::uint64_t pos = voicePosition_ * voiceRate_;  // in 1/OutputRate sample units
      const std::uint64_t index = pos / OutputRate;
      if (index >= v.size()) {
        voice_.reset();
        break;
      }
      const int frac = static_cast<int>(pos % OutputRate);
      const int a = v[index] - 128;
      // The last sample glides towards 128, the silent level.
      const int b = (index + 1 < v.size() ? v[index + 1] : 128) - 128;
      // The product reaches at most 128 * 48000 * 112 = 688,128,000, which fits a 32-bit int.
      const int sample = (a * (OutputRate - frac) + b * frac) * VoiceGain / OutputRate;
      out[i] = static_cast<std::int16_t>(std::clamp(out[i] + sample, -32767, 32767));
      levels_.voiceSquares += static_cast<double>(sample) * sample;
      ++levels_.voiceFrames;
      ++voicePosition_;
    }
  }

  for (int i = 0; i < count; ++i) {
    const int magnitude = std::abs(static_cast<int>(out[i]));
    levels_.peak = std::max(levels_.peak, magnitude);
    if (magnitude >= 32767) ++levels_.fullScaleFrames;
  }
}

double AudioMixer::Levels::musicRms() const {
  // Before any music has sounded the division would be 0 / 0.
  return musicFrames ? std::sqrt(musicSquares / static_cast<double>(musicFrames)) : 0;
}

double AudioMixer::Levels::voiceRms() const {
  return voiceFrames ? std::sqrt(voiceSquares / static_cast<double>(voiceFrames)) : 0;
}

}  // namespace nib
