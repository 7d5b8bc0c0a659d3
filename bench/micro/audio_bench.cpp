// Cost of the FM music: one second of music and sample voice through the mixer, and how long the
// program thread's sound calls take while another thread renders without pause.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "host/audio_mixer.h"
#include "host/headless/headless_backend.h"
#include "host/hsc_player.h"
#include "machine/machine.h"
#include "sound/music.h"

namespace {

using nib::AudioMixer;
constexpr int CallbackFrames = 512;  // what an audio device asks for at a time
constexpr std::uint32_t VoiceRate = 11025;

// A busy module: new notes on six channels on every row, FM voices with some modulation.
std::vector<std::uint8_t> busyModule() {
  std::vector<std::uint8_t> m(1587 + 1152, 0);
  const std::uint8_t voice[12] = {0x21, 0x21, 0x18, 0x20, 0xf2, 0xf4, 0x44, 0x45, 0x06, 0, 0, 0};
  for (int slot = 0; slot < 9; ++slot) std::copy(voice, voice + 12, m.begin() + slot * 12);
  std::fill(m.begin() + 1536, m.begin() + 1587, 0xff);
  m[1536] = 0;
  for (int row = 0; row < 64; ++row) {
    for (int channel = 0; channel < 6; ++channel) {
      m[1587 + (row * 9 + channel) * 2] =
          static_cast<std::uint8_t>(37 + (row * 7 + channel * 5) % 36);
    }
  }
  return m;
}

std::shared_ptr<const std::vector<std::uint8_t>> voiceSamples(std::size_t length) {
  auto s = std::make_shared<std::vector<std::uint8_t>>(length);
  for (std::size_t i = 0; i < length; ++i) (*s)[i] = static_cast<std::uint8_t>(128 + (i * 13) % 64);
  return s;
}

void renderOneSecond(AudioMixer& mixer, std::vector<std::int16_t>& out) {
  for (int done = 0; done < AudioMixer::OutputRate; done += CallbackFrames) {
    mixer.render(out.data(), std::min(CallbackFrames, AudioMixer::OutputRate - done));
  }
}

// Time of rendering one second of audio: the fraction of a core the sound takes.
void BM_RenderOneSecondOfMusicAndVoice(benchmark::State& state) {
  const std::vector<std::uint8_t> module = busyModule();
  const auto voice = voiceSamples(VoiceRate * 2);
  AudioMixer mixer;
  mixer.startMusic(nib::makeHscMusic(module.data(), module.size()));
  std::vector<std::int16_t> out(CallbackFrames);
  for (auto _ : state) {
    mixer.playSample(voice, VoiceRate);  // the voice sounds through the whole second
    renderOneSecond(mixer, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["core_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderOneSecondOfMusicAndVoice)->Unit(benchmark::kMillisecond);

// What StartMusic spends on the program thread before the handover: parsing, making the chip.
void BM_ParseModule(benchmark::State& state) {
  const std::vector<std::uint8_t> module = busyModule();
  for (auto _ : state) benchmark::DoNotOptimize(nib::makeHscMusic(module.data(), module.size()));
}
BENCHMARK(BM_ParseModule)->Unit(benchmark::kMicrosecond);

// The audio thread's part: renders device-sized blocks without pause until it is destroyed.
class RenderingThread {
 public:
  explicit RenderingThread(AudioMixer& mixer)
      : thread_([this, &mixer] {
          std::vector<std::int16_t> out(CallbackFrames);
          while (!stop_.load(std::memory_order_relaxed)) mixer.render(out.data(), CallbackFrames);
        }) {}
  ~RenderingThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Times each call of `call` and reports the worst and the 99th percentile in microseconds.
template <typename Call>
void timeCalls(benchmark::State& state, Call call) {
  std::vector<double> micros;
  micros.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (micros.size() < micros.capacity()) micros.push_back(took.count());
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["max_us"] = micros.back();
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_PlaySampleWhileRendering(benchmark::State& state) {
  const std::vector<std::uint8_t> module = busyModule();
  const auto voice = voiceSamples(VoiceRate / 2);
  AudioMixer mixer;
  mixer.startMusic(nib::makeHscMusic(module.data(), module.size()));
  RenderingThread audio(mixer);
  timeCalls(state, [&] { mixer.playSample(voice, VoiceRate); });
}
BENCHMARK(BM_PlaySampleWhileRendering)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_StartMusicWhileRendering(benchmark::State& state) {
  const std::vector<std::uint8_t> module = busyModule();
  const nib::MusicEntry entry{std::make_shared<const std::vector<std::uint8_t>>(module),
                              static_cast<std::uint16_t>(module.size())};
  nib::HeadlessBackend backend;
  nib::Machine machine(backend);
  nib::MachineScope scope(machine);
  RenderingThread audio(*backend.audio());
  timeCalls(state, [&] { nib::StartMusic(entry); });
}
BENCHMARK(BM_StartMusicWhileRendering)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
