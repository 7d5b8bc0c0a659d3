// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's sound: the sound card's one sample voice and the FM music, mixed into the one
// audio output. The program thread gives commands; the device (the SDL audio callback, or the
// headless backend) renders. Commands never wait for a render in progress. Each command carries
// the host time it was given for, and starts on the sample of that time behind a fixed latency,
// so the sound is the same however the program's ticks were batched.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace nib {

// A music player on an FM chip, as the mixer drives it.
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  // The player's update rate in Hz (about 18.2 for HSC modules).
  virtual double tickRate() const = 0;
  // One update of the player: the next row of the module, repeating at its end.
  virtual void tick() = 0;
  // The chip's output for the next `count` samples at the mixer's rate, written (not added).
  virtual void generate(std::int16_t* out, int count) = 0;
};

class AudioMixer {
 public:
  static constexpr int OutputRate = 48000;  // mono frames per second
  static constexpr int FadeSteps = 63;

  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Program side. `at` is the host time (microseconds) a command is for; Now, or a mixer whose
  // device has not told it the time (syncClock), starts it at the next render.
  static constexpr std::uint64_t Now = UINT64_MAX;
  // Starts 8-bit unsigned mono samples at `rate` Hz on the voice, cutting off what plays. An
  // empty block or a rate of 0 leaves the voice silent.
  void playSample(std::shared_ptr<const std::vector<std::uint8_t>> samples, std::uint32_t rate,
                  std::uint64_t at = Now);
  // Replaces the music (null: none) and starts it at full volume.
  void startMusic(std::unique_ptr<MusicSource> music, std::uint64_t at = Now);
  // Lowers the music one step per player update, to silence after FadeSteps updates; the
  // player goes on.
  void fadeOutMusic(std::uint64_t at = Now);
  void stopMusic(std::uint64_t at = Now);

  // How many of each command the program has given, so that a test can tell which it gave.
  struct CommandCounts {
    int samples = 0, musicStarts = 0, musicFades = 0, musicStops = 0;
  };
  CommandCounts commandCounts();

  // Device side: the next `count` frames of the mix, signed 16-bit mono.
  void render(std::int16_t* out, int count);
  // Device side, before a render: the next frame rendered stands for host time `hostNow`, and a
  // command starts `latencyMicros` after the time it was given for. The first call sets the
  // mixer's clock; later ones move it only when the device has drifted from it by more than
  // `driftMicros` (a device that keeps time, as the headless one does, never moves it).
  void syncClock(std::uint64_t hostNow, std::uint64_t latencyMicros, std::uint64_t driftMicros);

  // How loud each part has been since the mixer was made, for the measurements of the balance:
  // the sums of squares of the music and of the voice over the frames each sounded in, the
  // loudest mixed sample and how many frames reached full scale. Read it between renders.
  struct Levels {
    double musicSquares = 0, voiceSquares = 0;
    std::uint64_t musicFrames = 0, voiceFrames = 0;
    int peak = 0;
    std::uint64_t fullScaleFrames = 0;
    double musicRms() const;
    double voiceRms() const;
  };
  const Levels& levels() const { return levels_; }

  // The gains of the two parts, in 1/256: the FM chip's output is quiet beside a full-range
  // sample, so the music is raised and the voice lowered until both are clearly heard and
  // their sum stays clear of full scale.
  static constexpr int MusicGain = 288;
  static constexpr int VoiceGain = 112;

 private:
  struct Command {
    enum Kind { PlaySample, StartMusic, FadeOut, StopMusic } kind;
    std::shared_ptr<const std::vector<std::uint8_t>> samples;
    std::uint32_t rate = 0;
    std::unique_ptr<MusicSource> music;
    std::uint64_t at = Now;
  };
  void give(Command command);
  void apply(Command& c);
  std::int64_t frameOf(const Command& c) const;
  bool renderPart(std::int16_t* out, int count);

  std::mutex commandsMutex_;  // held only to hand commands over, never while rendering
  std::vector<Command> pending_;
  CommandCounts counts_;  // under commandsMutex_

  // Owned by the rendering side.
  std::vector<Command> taken_;
  std::deque<Command> queued_;  // given, not yet due, in order
  std::int64_t position_ = 0;   // frames rendered
  bool clockSet_ = false;
  std::int64_t anchorFrame_ = 0;  // the frame heard at anchorHost_ + latency
  std::uint64_t anchorHost_ = 0;
  std::int64_t latencyFrames_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> voice_;
  std::uint32_t voiceRate_ = 0;
  std::uint64_t voicePosition_ = 0;  // in 1/OutputRate steps of the voice's own clock
  std::unique_ptr<MusicSource> music_;
  double samplesToTick_ = 0;
  int musicVolume_ = FadeSteps;
  bool fading_ = false;
  std::vector<std::int16_t> scratch_;
  Levels levels_;
};

}  // namespace nib
