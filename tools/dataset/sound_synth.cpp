// SPDX-License-Identifier: GPL-2.0-or-later
// Sound parameter files rendered to 8-bit samples.
#include "sound_synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "screen_util.h"

namespace nib::dataset {

namespace {

// Turns a text description of a sound into unsigned 8-bit samples and wraps samples in a WAV file.
// The whole description is parsed and checked before rendering starts. Each voice is then added
// into one shared buffer of doubles, echo and high-pass run over that buffer in place, and the
// result is scaled to bytes by its loudest value. Because of that last step, voice volumes matter
// only relative to each other.
enum class Wave { Sine, Square, Saw, Triangle, Noise };

// The start counts from the beginning of the sound, the envelope times from the beginning of the
// voice. Settings missing from a source line keep these defaults.
struct Voice {
  Wave wave = Wave::Square;
  double from = 440, to = 440;  // Hz; for noise, how often it picks a new value
  double start = 0, length = 0.1;
  double attack = 0.005, decay = 0.05, sustain = 0.8, release = 0.05;
  double volume = 1;
  double vibrato = 0, depth = 0;      // Hz, share of the pitch
  double tremolo = 0, tremDepth = 0;  // Hz, share of the level
  double duty = 0.5;
  double lowpass = 0;  // cut-off Hz, 0 for none
};

struct Spec {
  int rate = 22050;
  double length = 1;
  double peak = 0.8;
  double echoDelay = 0, echoGain = 0;
  std::vector<Voice> voices;
};

constexpr int MaxSamples = 65534;  // the sound record counts its bytes in 16 bits

// Counts semitones from A4 at 440 Hz, with octaves starting at C. C5 gives -9 + 12 * (5 - 4) = 3,
// and 440 * 2^(3/12) is about 523.25 Hz.
double noteFrequency(const std::filesystem::path& path, int line, const std::string& name) {
  static const std::map<char, int> steps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                            {'G', -2}, {'A', 0},  {'B', 2}};
  std::size_t at = 0;
  if (name.empty() || !steps.contains(name[0])) {
    sourceError(path, line, "'" + name + "' is not a note such as C5, F#4 or Bb3");
  }
  int semitone = steps.at(name[at++]);
  if (at < name.size() && name[at] == '#')
    ++semitone, ++at;
  else if (at < name.size() && name[at] == 'b')
    --semitone, ++at;
  // Exactly one character must be left, the octave digit. The length test comes first, so "C" is
  // refused before name[at] is looked at; "C10" fails it too.
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') {
    sourceError(path, line, "'" + name + "' is not a note such as C5, F#4 or Bb3");
  }
  const int octave = name[at] - '0';
  return 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4)) / 12.0);
}

// One key=value setting of a voice.
void setVoiceField(const std::filesystem::path& path, int line, Voice& v, const std::string& key,
                   const std::string& value) {
  if (key == "wave") {
    static const std::map<std::string, Wave> waves = {{"sine", Wave::Sine},
                                                      {"square", Wave::Square},
                                                      {"saw", Wave::Saw},
                                                      {"triangle", Wave::Triangle},
                                                      {"noise", Wave::Noise}};
    const auto it = waves.find(value);
    if (it == waves.end()) {
      sourceError(path, line, "wave is sine, square, saw, triangle or noise, not '" + value + "'");
    }
    v.wave = it->second;
    return;
  }
  const double x = parseNumber(path, line, value);
  // The table points into this very voice, so it is built anew on each call and cannot be static
  // like the wave names.
  const std::map<std::string, double*> fields = {
      {"from", &v.from},           {"to", &v.to},           {"start", &v.start},
      {"length", &v.length},       {"attack", &v.attack},   {"decay", &v.decay},
      {"sustain", &v.sustain},     {"release", &v.release}, {"volume", &v.volume},
      {"vibrato", &v.vibrato},     {"depth", &v.depth},     {"tremolo", &v.tremolo},
      {"tremdepth", &v.tremDepth}, {"duty", &v.duty},       {"lowpass", &v.lowpass}};
  const auto it = fields.find(key);
  if (it == fields.end()) sourceError(path, line, "unknown voice setting '" + key + "'");
  if (x < 0) sourceError(path, line, key + " cannot be negative");
  *it->second = x;
}

void splitKeyValue(const std::filesystem::path& path, int line, const std::string& word,
                   std::string& key, std::string& value) {
  // Only the first '=' splits. An empty value passes here and is refused later, by parseNumber or
  // the wave lookup.
  const std::size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) {
    sourceError(path, line, "expected key=value, not '" + word + "'");
  }
  key = word.substr(0, eq);
  value = word.substr(eq + 1);
}

// "notes key=value ... : C5 E5:2 - G5": one voice per note, `step` seconds per beat,
// the note sounding for `gate` of its beats.
void addNotes(const std::filesystem::path& path, int line, const std::vector<std::string>& words,
              Spec& spec) {
  // Collects the settings shared by the whole line; each note starts as a copy of it.
  Voice base;
  double step = 0.1, gate = 0.9;
  std::size_t i = 1;
  // The ':' has to be a word of its own, since a colon inside a word gives a note's beats.
  for (; i < words.size() && words[i] != ":"; ++i) {
    std::string key, value;
    splitKeyValue(path, line, words[i], key, value);
    if (key == "step")
      step = parseNumber(path, line, value);
    else if (key == "gate")
      gate = parseNumber(path, line, value);
    else if (key == "from" || key == "to" || key == "length")
      sourceError(path, line, key + " is given by the notes");
    else
      setVoiceField(path, line, base, key, value);
  }
  if (i == words.size()) sourceError(path, line, "a notes line lists its notes after ':'");
  if (step <= 0 || gate <= 0) sourceError(path, line, "step and gate must be above 0");
  double at = base.start;
  for (++i; i < words.size(); ++i) {
    std::string note = words[i];
    double beats = 1;
    if (const std::size_t colon = note.find(':'); colon != std::string::npos) {
      beats = parseNumber(path, line, note.substr(colon + 1));
      note = note.substr(0, colon);
    }
    // A rest adds no voice but still moves the time on, and it can carry beats as well, as in
    // "-:2".
    if (note != "-") {
      Voice v = base;
      v.from = v.to = noteFrequency(path, line, note);
      v.start = at;
      // With step 0.1 and gate 0.9, "E5:2" sounds for 0.18 s and the next note starts 0.2 s after
      // it. A gate above 1 makes notes overlap.
      v.length = step * beats * gate;
      spec.voices.push_back(v);
    }
    at += step * beats;
  }
}

Spec readSpec(const std::filesystem::path& path) {
  Spec spec;
  bool sawLength = false;
  for (const SourceLine& line : sourceLines(path)) {
    const std::vector<std::string> words = splitWords(stripComment(line.text));
    if (words.empty()) continue;
    const std::string& what = words[0];
    const auto number = [&](std::size_t k) {
      if (k >= words.size()) sourceError(path, line.number, what + " needs a value");
      return parseNumber(path, line.number, words[k]);
    };
    if (what == "rate") {
      spec.rate = static_cast<int>(number(1));
      if (spec.rate != 11025 && spec.rate != 22050) {
        sourceError(path, line.number, "rate is 11025 or 22050");
      }
    } else if (what == "length") {
      spec.length = number(1);
      sawLength = true;
    } else if (what == "peak") {
      spec.peak = number(1);
      if (spec.peak <= 0 || spec.peak > 0.99) sourceError(path, line.number, "peak is 0..0.99");
    } else if (what == "echo") {
      spec.echoDelay = number(1);
      spec.echoGain = number(2);
      if (spec.echoGain >= 1) sourceError(path, line.number, "echo gain must stay below 1");
    } else if (what == "voice") {
      Voice v;
      for (std::size_t k = 1; k < words.size(); ++k) {
        std::string key, value;
        splitKeyValue(path, line.number, words[k], key, value);
        setVoiceField(path, line.number, v, key, value);
      }
      spec.voices.push_back(v);
    } else if (what == "notes") {
      addNotes(path, line.number, words, spec);
    } else {
      sourceError(path, line.number, "unknown entry '" + what + "'");
    }
    // Uses the rate known so far, so order counts: a 5 s sound must give rate 11025 before its
    // length. That makes 55,125 samples, where the default 22050 would make 110,250 and stop here.
    if (sawLength && spec.length * spec.rate > MaxSamples) {
      sourceError(path, line.number, "the sound is longer than 65,534 samples");
    }
  }
  if (spec.voices.empty()) sourceError(path, 1, "the sound has no voice");
  if (spec.length <= 0) sourceError(path, 1, "the sound needs a length above 0");
  return spec;
}

// Level of a voice's envelope at t seconds into it.
double envelope(const Voice& v, double t) {
  // With t inside the voice, an attack, decay or release of 0 never enters its branch below, so
  // none of them is divided by when zero.
  if (t < 0 || t >= v.length) return 0;
  double level;
  if (t < v.attack)
    level = t / v.attack;
  else if (t < v.attack + v.decay)
    level = 1 - (1 - v.sustain) * (t - v.attack) / v.decay;
  else
    level = v.sustain;
  // The release is counted back from the end and scales whatever stage is running, so even a short
  // voice fades out. With the defaults, t = 0.075 leaves 0.025 of 0.05 s, giving 0.8 * 0.5 = 0.4.
  const double left = v.length - t;
  if (left < v.release) level *= left / v.release;
  return level;
}

// Adds to the mix instead of overwriting it, so voices may overlap. Phase, filter and noise state
// start afresh for each voice, and the fixed noise seed makes every run give the same samples.
void renderVoice(const Voice& v, int rate, std::vector<double>& mix) {
  const std::size_t first = static_cast<std::size_t>(v.start * rate);
  const std::size_t count = static_cast<std::size_t>(v.length * rate);
  double phase = 0, filtered = 0, held = 0;
  std::uint32_t noise = 0x2545F491u;
  // Coefficient of a one-pole low-pass. At 1.0 the filter simply follows its input, which is how a
  // cut-off of 0 turns it off.
  const double alpha = v.lowpass > 0 ? 1 - std::exp(-2 * std::numbers::pi * v.lowpass / rate) : 1.0;
  // A voice running past the end of the sound is cut off there.
  for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double along = v.length > 0 ? t / v.length : 0;
    // From 880 to 220 Hz the halfway pitch is 880 * (1/4)^0.5 = 440 Hz, one octave down of two.
    double freq = v.from * std::pow(v.to / v.from, along);  // a glide even in pitch steps
    freq *= 1 + v.depth * std::sin(2 * std::numbers::pi * v.vibrato * t);
    const double before = phase;
    // Phase is summed in cycles and kept in 0..1. Working it out from t and the current pitch
    // instead would make the wave jump during glides and vibrato.
    phase += freq / rate;
    phase -= std::floor(phase);
    double s = 0;
    switch (v.wave) {
      case Wave::Sine:
        s = std::sin(2 * std::numbers::pi * phase);
        break;
      case Wave::Square:
        s = phase < v.duty ? 1 : -1;
        break;
      case Wave::Saw:
        s = 2 * phase - 1;
        break;
      case Wave::Triangle:
        s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        break;
      case Wave::Noise:
        // A wrapped phase is smaller than before, so a new value is drawn once per cycle: at 2205
        // Hz and rate 22050 each is held for about 10 samples. The first sample has no wrap yet
        // and draws its own.
        if (phase < before || i == 0) {
          // A xorshift step; the state must never be 0, as it would stay 0.
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          held = static_cast<double>(noise) / 2147483648.0 - 1;
        }
        s = held;
        break;
    }
    filtered += alpha * (s - filtered);
    double level = envelope(v, t) * v.volume;
    // Tremolo only lowers the level: a tremDepth of 0.5 swings it between 1 and 0.5.
    level *= 1 - v.tremDepth * 0.5 * (1 - std::cos(2 * std::numbers::pi * v.tremolo * t));
    mix[first + i] += filtered * level;
  }
}

}  // namespace

SynthSound synthesiseSound(const std::filesystem::path& path) {
  const Spec spec = readSpec(path);
  std::vector<double> mix(static_cast<std::size_t>(spec.length * spec.rate), 0.0);
  for (const Voice& v : spec.voices) renderVoice(v, spec.rate, mix);
  if (spec.echoDelay > 0) {
    const std::size_t delay = static_cast<std::size_t>(spec.echoDelay * spec.rate);
    // Running forward in place, this reads samples that already hold echo, so repeats follow at
    // gain, gain squared and so on. A gain below 1 makes them die away.
    for (std::size_t i = delay; i < mix.size(); ++i) mix[i] += spec.echoGain * mix[i - delay];
  }
  // A gentle high-pass takes out the offset that pulse waves and filtered noise leave, so the
  // loudness is spent on what is heard.
  const double keep = std::exp(-2 * std::numbers::pi * 20.0 / spec.rate);
  double lastIn = 0, lastOut = 0;
  for (double& s : mix) {
    // A steady input adds nothing through s - lastIn, so its output decays towards 0. The input is
    // saved before s is overwritten because the next step needs it unfiltered.
    const double out = keep * (lastOut + s - lastIn);
    lastIn = s;
    s = lastOut = out;
  }
  double loudest = 0;
  for (double s : mix) loudest = std::max(loudest, std::abs(s));
  // Also keeps the scaling below from dividing by 0.
  if (loudest == 0) sourceError(path, 1, "the sound is silent");
  SynthSound sound;
  sound.rate = spec.rate;
  sound.samples.reserve(mix.size());
  for (double s : mix) {
    // With peak 0.8 the loudest sample lands at 128 + 101.6, rounded to 230, or on the negative
    // side at 26.
    const long v = std::lround(128 + 127 * spec.peak * s / loudest);
    sound.samples.push_back(static_cast<std::uint8_t>(std::clamp(v, 1L, 255L)));
  }
  return sound;
}

std::vector<std::uint8_t> waveFile(const SynthSound& sound) {
  const auto n = static_cast<std::uint32_t>(sound.samples.size());
  const auto rate = static_cast<std::uint32_t>(sound.rate);
  std::vector<std::uint8_t> out(44 + sound.samples.size());
  const auto text = [&](std::size_t at, const char* s) { std::copy_n(s, 4, out.begin() + at); };
  // Writes the low byte first, as RIFF requires: 22050 is 0x5622 and becomes 22 56 00 00.
  const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  text(0, "RIFF");
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples.
  put(4, 36 + n, 4);
  text(8, "WAVE");
  text(12, "fmt ");
  put(16, 16, 4);
  put(20, 1, 2);  // PCM
  put(22, 1, 2);  // mono
  put(24, rate, 4);
  put(28, rate, 4);  // bytes per second at one byte a sample
  put(32, 1, 2);
  put(34, 8, 2);
  text(36, "data");
  put(40, n, 4);
  std::copy(sound.samples.begin(), sound.samples.end(), out.begin() + 44);
  return out;
}

}  // namespace nib::dataset
