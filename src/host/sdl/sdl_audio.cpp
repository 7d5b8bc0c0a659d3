// SPDX-License-Identifier: GPL-2.0-or-later
// SDL audio device for the mix.
#include "host/sdl/sdl_audio.h"

#include "host/sdl/window_shared.h"
#include "host/sdl/window_system.h"

namespace nib {

bool SdlAudio::open(AudioMixer& mixer, std::uint64_t base) {
  quietAudioLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = AudioMixer::OutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BufferFrames;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  // The callback uses these two without a lock or a null check, so they are set before the device
  // exists.
  mixer_ = &mixer;
  base_ = base;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // device_ stays 0 here, so close() will return early and cannot undo the init itself.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // At 48 kHz, 512 frames give 10666 microseconds.
  periodMicros_ = std::uint64_t{have.samples} * 1000000 / AudioMixer::OutputRate;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::close() {
  if (device_ == 0) return;
  // SDL returns from this only once the callback has finished, so the mixer must outlive the call.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

void SdlAudio::callback(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  const std::uint64_t now = monotonicMicros();
  const std::uint64_t period = audio->periodMicros_;
  // The first callback has no predecessor to measure from. With a 10666 microsecond period, a gap
  // above 15999 counts as late.
  if (audio->lastCallback_ != 0 && period != 0 && now - audio->lastCallback_ > period * 3 / 2) {
    ++audio->late_;
  }
  audio->lastCallback_ = now;
  ++audio->callbacks_;
  // The device's clock drifts from the host's by a little and jumps when the device stalls.
  audio->mixer_->syncClock(now - audio->base_, LatencyMicros, 20000);
  // Mono 16-bit samples take two bytes each, so 1024 bytes ask for 512.
  audio->mixer_->render(reinterpret_cast<std::int16_t*>(stream), bytes / 2);
}

}  // namespace nib
