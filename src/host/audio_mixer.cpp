// SPDX-License-Identifier: GPL-2.0-or-later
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

void AudioMixer::give(Command command) {
  std::lock_guard lock(commandsMutex_);
  switch (command.kind) {
    case Command::PlaySample:
      ++counts_.samples;
      break;
    case Command::StartMusic:
      ++counts_.musicStarts;
      break;
    case Command::FadeOut:
      ++counts_.musicFades;
      break;
    case Command::StopMusic:
      ++counts_.musicStops;
      break;
  }
  pending_.push_back(std::move(command));
}

void AudioMixer::playSample(std::shared_ptr<const std::vector<std::uint8_t>> samples,
                            std::uint32_t rate, std::uint64_t at) {
  give(Command{Command::PlaySample, std::move(samples), rate, nullptr, at});
}

void AudioMixer::startMusic(std::unique_ptr<MusicSource> music, std::uint64_t at) {
  give(Command{Command::StartMusic, nullptr, 0, std::move(music), at});
}

void AudioMixer::fadeOutMusic(std::uint64_t at) {
  give(Command{Command::FadeOut, nullptr, 0, nullptr, at});
}

void AudioMixer::stopMusic(std::uint64_t at) {
  give(Command{Command::StopMusic, nullptr, 0, nullptr, at});
}

AudioMixer::CommandCounts AudioMixer::commandCounts() {
  std::lock_guard lock(commandsMutex_);
  return counts_;
}

void AudioMixer::syncClock(std::uint64_t hostNow, std::uint64_t latencyMicros,
                           std::uint64_t driftMicros) {
  latencyFrames_ = static_cast<std::int64_t>(latencyMicros * OutputRate / 1000000);
  if (clockSet_) {
    const std::int64_t expected = anchorFrame_ + (static_cast<std::int64_t>(hostNow) -
                                                  static_cast<std::int64_t>(anchorHost_)) *
                                                     OutputRate / 1000000;
    const std::int64_t drift = std::abs(expected - position_);
    if (drift <= static_cast<std::int64_t>(driftMicros * OutputRate / 1000000)) return;
  }
  clockSet_ = true;
  anchorFrame_ = position_;
  anchorHost_ = hostNow;
}

// The frame a command starts on; before the next one to render when it is due at once.
std::int64_t AudioMixer::frameOf(const Command& c) const {
  if (!clockSet_ || c.at == Now) return INT64_MIN;
  return anchorFrame_ +
         (static_cast<std::int64_t>(c.at) - static_cast<std::int64_t>(anchorHost_)) * OutputRate /
             1000000 +
         latencyFrames_;
}

void AudioMixer::apply(Command& c) {
  switch (c.kind) {
    case Command::PlaySample:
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

void AudioMixer::render(std::int16_t* out, int count) {
  {
    std::lock_guard lock(commandsMutex_);
    taken_.swap(pending_);
  }
  for (Command& c : taken_) queued_.push_back(std::move(c));
  taken_.clear();
  std::fill(out, out + count, std::int16_t{0});
  bool sounded = false;
  int done = 0;
  while (done < count) {
    const std::int64_t here = position_ + done;
    while (!queued_.empty() && frameOf(queued_.front()) <= here) {
      apply(queued_.front());
      queued_.pop_front();
    }
    int run = count - done;
    if (!queued_.empty()) {
      run = static_cast<int>(std::min<std::int64_t>(run, frameOf(queued_.front()) - here));
    }
    if (renderPart(out + done, run)) sounded = true;
    done += run;
  }
  position_ += count;

  if (!sounded) return;  // silence moves neither the peak nor the full-scale count
  for (int i = 0; i < count; ++i) {
    const int magnitude = std::abs(static_cast<int>(out[i]));
    levels_.peak = std::max(levels_.peak, magnitude);
    if (magnitude >= 32767) ++levels_.fullScaleFrames;
  }
}

// `count` frames of what plays now, into `out` (which holds silence); true when anything sounded.
bool AudioMixer::renderPart(std::int16_t* out, int count) {
  bool sounded = false;

  // The music: generated in runs between the player's updates. Once a fade has reached silence
  // nothing can raise it again (a start brings a new player), so the player is only updated and
  // the chip left alone.
  if (music_) {
    scratch_.resize(static_cast<std::size_t>(count));
    const double tickLength = OutputRate / music_->tickRate();
    int done = 0;
    while (done < count) {
      if (samplesToTick_ < 1) {
        music_->tick();
        if (fading_ && musicVolume_ > 0) --musicVolume_;
        samplesToTick_ += tickLength;
      }
      const int run = std::min(count - done, static_cast<int>(samplesToTick_));
      // Each run at the volume of its update, so that a fade steps on the same frames however
      // the device splits the mix.
      if (musicVolume_ > 0) {
        music_->generate(scratch_.data() + done, run);
        for (int i = done; i < done + run; ++i) {
          const int sample = scratch_[i] * musicVolume_ / FadeSteps * MusicGain / 256;
          out[i] = static_cast<std::int16_t>(std::clamp(sample, -32767, 32767));
          levels_.musicSquares += static_cast<double>(sample) * sample;
        }
        sounded = true;
      }
      done += run;
      samplesToTick_ -= run;
    }
    levels_.musicFrames += static_cast<std::uint64_t>(count);
  }

  // The voice: the card's samples at their own rate, linearly interpolated to the output rate.
  if (voice_) {
    sounded = true;
    const std::vector<std::uint8_t>& v = *voice_;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t pos = voicePosition_ * voiceRate_;  // in 1/OutputRate sample units
      const std::uint64_t index = pos / OutputRate;
      if (index >= v.size()) {
        voice_.reset();
        break;
      }
      const int frac = static_cast<int>(pos % OutputRate);
      const int a = v[index] - 128;
      const int b = (index + 1 < v.size() ? v[index + 1] : 128) - 128;
      const int sample = (a * (OutputRate - frac) + b * frac) * VoiceGain / OutputRate;
      out[i] = static_cast<std::int16_t>(std::clamp(out[i] + sample, -32767, 32767));
      levels_.voiceSquares += static_cast<double>(sample) * sample;
      ++levels_.voiceFrames;
      ++voicePosition_;
    }
  }
  return sounded;
}

double AudioMixer::Levels::musicRms() const {
  // Before any music has sounded the division would be 0 / 0.
  return musicFrames ? std::sqrt(musicSquares / static_cast<double>(musicFrames)) : 0;
}

double AudioMixer::Levels::voiceRms() const {
  return voiceFrames ? std::sqrt(voiceSquares / static_cast<double>(voiceFrames)) : 0;
}

}  // namespace nib
