// mix_levels DATA_DIR: the balance of the sound. The whole game plays headless for a minute of
// its virtual clock, steered by a fixed stream of keys (arrows, now and then F12 to move on, so
// that level numbers roar and levels start), and the mixer's meters give the loudness of the
// music and of the sound effects, each while it sounds, and the loudest sample of the mix.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../figure.h"
#include "game/startup.h"
#include "host/audio_mixer.h"
#include "host/headless/headless_backend.h"
#include "host/hsc_player.h"
#include "machine/runner.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mix_levels DATA_DIR\n");
    return 2;
  }
  std::filesystem::current_path(argv[1]);
  constexpr std::uint64_t Second = 1000000, Length = 60 * Second;
  nib::HeadlessBackend backend;
  backend.captureAudio();
  std::mt19937 random(2026);
  const std::uint8_t arrows[] = {0x48, 0x50, 0x4B, 0x4D};
  for (std::uint64_t t = Second / 2; t < Length; t += 250000) {
    const std::uint8_t key = (t % (15 * Second) < 250000 && t > Second) ? std::uint8_t{0x58}
                                                                        // F12: on to the next level
                                                                        : arrows[random() % 4];
    if (key == 0x58) {
      backend.scheduleBytes(t, {key});
      backend.scheduleBytes(t + 80000, {static_cast<std::uint8_t>(key | 0x80)});
    } else {
      backend.scheduleBytes(t, {0xE0, key});
      backend.scheduleBytes(t + 80000, {0xE0, static_cast<std::uint8_t>(key | 0x80)});
    }
  }
  backend.onPresent([&backend](const nib::Display&) {
    if (backend.now() >= Length) backend.requestQuit();
  });
  nib::runProgram(backend, nib::GameMain);

  const nib::AudioMixer::Levels& l = backend.audio()->levels();
  const double frames = static_cast<double>(backend.capturedAudio().size());
  nib::bench::figure("mix: music RMS while it plays (headless minute)", "-",
                     "%.0f (%.0f%% of the time)", l.musicRms(),
                     100.0 * static_cast<double>(l.musicFrames) / frames);
  nib::bench::figure("mix: sound effects RMS while they play", "-", "%.0f (%.0f%% of the time)",
                     l.voiceRms(), 100.0 * static_cast<double>(l.voiceFrames) / frames);
  nib::bench::figure("mix: music against effects", "within 6 dB", "%+.1f dB",
                     20 * std::log10(l.musicRms() / l.voiceRms()));
  nib::bench::figure("mix: loudest sample / samples at full scale", "below 32,767 / none",
                     "%d / %llu", l.peak, static_cast<unsigned long long>(l.fullScaleFrames));

  // Each tune alone, two minutes of it (every tune repeats within that): its loudest sample.
  for (const char* name : {"ADTHELIB.HSC", "WVBOMBE.HSC", "FIGHT.HSC"}) {
    std::ifstream in(name, std::ios::binary);
    const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)), {});
    nib::AudioMixer mixer;
    mixer.startMusic(nib::makeHscMusic(module.data(), module.size()));
    std::vector<std::int16_t> out(512);
    for (int done = 0; done < 120 * nib::AudioMixer::OutputRate; done += 512) {
      mixer.render(out.data(), 512);
    }
    nib::bench::figure((std::string("mix: ") + name + " alone: RMS / loudest sample").c_str(), "-",
                       "%.0f / %d", mixer.levels().musicRms(), mixer.levels().peak);
  }
  return 0;
}
