// Sound effects: reading WAV files into records, the card's time constant, and what the voice
// plays when records are started.
#include "sound/sound_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>

#include "host/audio_mixer.h"
#include "host/headless/headless_backend.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "scratch_dir.h"
#include "screen/timing.h"

namespace nib {
namespace {

// WAV fields are little-endian, so the low byte goes first; the narrowing cast drops the high
// byte, which follows on its own.
void putU16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, each half low byte first: 11025 (0x2B11) becomes 11 2B 00 00.
void putU32(Bytes& b, std::uint32_t v) {
  putU16(b, static_cast<std::uint16_t>(v));
  putU16(b, static_cast<std::uint16_t>(v >> 16));
}
// The parameter type takes only arrays of five chars, so a literal must be exactly four characters
// plus its terminator; the terminator is not written.
void putTag(Bytes& b, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A WAV file of the usual layout, with the odd chunk or field where a test wants one.
class WaveFile {
 public:
  // Each setter returns the object, so a test chains only the fields it cares about and the rest
  // keep the defaults below.
  WaveFile& rate(std::uint32_t v) {
    rate_ = v;
    return *this;
  }
  WaveFile& channels(std::uint16_t v) {
    channels_ = v;
    return *this;
  }
  WaveFile& bits(std::uint16_t v) {
    bits_ = v;
    return *this;
  }
  WaveFile& samples(Bytes v) {
    samples_ = std::move(v);
    return *this;
  }
  // Lets the size field disagree with the samples written, for files that promise more than they
  // hold.
  WaveFile& dataSize(std::uint32_t v) {
    dataSize_ = v;
    return *this;
  }  // default: the samples'
  WaveFile& extraFormat(Bytes v) {
    extraFormat_ = std::move(v);
    return *this;
  }  // after 16 bytes
  // The bytes go in as given, so the caller supplies the chunk's own tag and size too.
  WaveFile& chunkBeforeData(Bytes v) {
    chunkBeforeData_ = std::move(v);
    return *this;
  }

  // Builds the file front to back. With no extras the tags sit at offsets 0, 8, 12 and 36, the
  // data size at 40 and the samples at 44; tests that patch or cut the result rely on these
  // offsets.
  Bytes bytes() const {
    Bytes b;
    putTag(b, "RIFF");
    putU32(b, 0);  // never looked at
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    // Counts the extra bytes, so the chunk is well formed even when it pushes the data tag from
    // offset 36 to 38.
    putU32(b, static_cast<std::uint32_t>(16 + extraFormat_.size()));
    putU16(b, 1);
    putU16(b, channels_);
    putU32(b, rate_);
    putU32(b, rate_ * channels_ * bits_ / 8);
    putU16(b, static_cast<std::uint16_t>(channels_ * bits_ / 8));
    putU16(b, bits_);
    b.insert(b.end(), extraFormat_.begin(), extraFormat_.end());
    b.insert(b.end(), chunkBeforeData_.begin(), chunkBeforeData_.end());
    putTag(b, "data");
    // An explicit size wins even when it is 0; only an unset one falls back to the real sample
    // count.
    putU32(b, dataSize_.value_or(static_cast<std::uint32_t>(samples_.size())));
    b.insert(b.end(), samples_.begin(), samples_.end());
    return b;
  }

 private:
  std::uint32_t rate_ = 11025;
  std::uint16_t channels_ = 1;
  std::uint16_t bits_ = 8;
  Bytes samples_;
  std::optional<std::uint32_t> dataSize_;
  Bytes extraFormat_;
  Bytes chunkBeforeData_;
};

// Overwrites in place without the text's terminator, so the file keeps its length. The text must
// fit inside the buffer. The buffer is taken by value, so the caller's copy stays intact for the
// next case.
Bytes withBytes(Bytes b, std::size_t offset, const char* text) {
  std::memcpy(b.data() + offset, text, std::strlen(text));
  return b;
}
Bytes truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

SoundRecord recordOf(Bytes samples, std::uint16_t rate) {
  SoundRecord r;
  r.rate = rate;
  // The length must be read before the move on the next line, which takes the samples away.
  r.length = static_cast<std::uint32_t>(samples.size());
  r.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(samples));
  return r;
}

// A headless machine and a scratch directory.
class SoundEffectsTest : public ScratchDirTest {
 protected:
  // The voice's output level for an unsigned 8-bit sample, where no interpolation is involved.
  static std::int16_t level(std::uint8_t sample) {
    // 0x80 is the middle of the unsigned range and gives 0, so 0xC0 and 0x40 give equal levels of
    // opposite sign, 64 steps either side of silence.
    return static_cast<std::int16_t>((sample - 128) * AudioMixer::VoiceGain);
  }
  const std::vector<std::int16_t>& heard() const { return backend.capturedAudio(); }

  // The order of these three matters: the machine is built on the backend and the scope on the
  // machine, and they are destroyed in reverse.
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

// --- Reading files ---------------------------------------------------------------------------

struct RejectCase {
  const char* what;
  std::optional<Bytes> file;  // none: the file is missing
  std::size_t largestBlock;
  WaveStatus status;
};

TEST_F(SoundEffectsTest, RejectedFilesGiveTheirStatusAndLeaveTheRecordAlone) {
  // The valid file that most cases damage in one place: 44 bytes of header, then 100 samples.
  const Bytes good = WaveFile().samples(Bytes(100, 0x80)).bytes();
  const std::size_t plenty = 600000;
  // The cases also pin the order of the checks. RIFF, WAVE, fmt and data are judged in turn, and
  // the size only after all four tags. Cutting at 38 bytes leaves just half of the data tag. The
  // two files with an extra chunk or a longer format chunk are refused because the data tag is
  // expected at offset 36 and nowhere else.
  const RejectCase cases[] = {
      {"missing file", std::nullopt, plenty, WaveNoRiff},
      {"empty file", Bytes{}, plenty, WaveNoRiff},
      {"no RIFF tag", withBytes(good, 0, "RIFX"), plenty, WaveNoRiff},
      {"no WAVE tag", withBytes(good, 8, "AVI "), plenty, WaveNoWave},
      {"no fmt tag", withBytes(good, 12, "FMT "), plenty, WaveNoFmt},
      {"the first failing tag decides", withBytes(withBytes(good, 8, "wave"), 36, "DATA"), plenty,
       WaveNoWave},
      {"header cut before the data tag", truncated(good, 38), plenty, WaveNoData},
      {"list chunk before data",
       WaveFile()
           .samples(Bytes(8, 0x80))
           .chunkBeforeData({'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'})
           .bytes(),
       plenty, WaveNoData},
      {"format chunk of 18 bytes", WaveFile().samples(Bytes(8, 0x80)).extraFormat({0, 0}).bytes(),
       plenty, WaveNoData},
      {"bad data tag wins over a huge size",
       withBytes(WaveFile().dataSize(0xFFFFFFF0).bytes(), 36, "dat "), plenty, WaveNoData},
      {"one byte more than the largest block", good, 99, WaveNoMemory},
      {"huge size, normal heap", WaveFile().samples({1, 2, 3}).dataSize(0xFFFFFFF0).bytes(), plenty,
       WaveNoMemory},
      {"huge size, unlimited heap", WaveFile().samples({1, 2, 3}).dataSize(0xFFFFFFF0).bytes(),
       std::numeric_limits<std::size_t>::max(), WaveNoMemory},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = path("SOUND.WAV");
    // Clears the file of the previous case; otherwise a case without a file would find an old one.
    std::filesystem::remove(name);
    if (c.file) put(name, *c.file);
    // Set anew for each case, so the 99-byte limit of one case does not reach the next.
    limitHeapForTesting(c.largestBlock, c.largestBlock);

    // Values no case would produce, so any field written before the failure shows up. Both records
    // share one block, and the data check below compares pointers, not contents.
    const SoundRecord before = recordOf({9, 9}, 1234);
    SoundRecord record = before;
    EXPECT_EQ(LoadSound(name, record), c.status);
    EXPECT_EQ(record.rate, before.rate);
    EXPECT_EQ(record.length, before.length);
    EXPECT_EQ(record.data, before.data);
  }
}

TEST_F(SoundEffectsTest, DirectoryCountsAsMissingFile) {
  SoundRecord record;
  // The path exists but yields no header to read, so it ends in the same status as a missing file,
  // and the record keeps its null block.
  EXPECT_EQ(LoadSound(dir.string(), record), WaveNoRiff);
  EXPECT_EQ(record.data, nullptr);
}

struct LoadCase {
  const char* what;
  Bytes file;
  std::uint16_t rate;
  Bytes block;  // empty: no block
};

TEST_F(SoundEffectsTest, LoadedFilesKeepTheirBytesAsTheyAre) {
  // More than 16 bits can count: a length cut to 16 bits would come out as 4,464.
  Bytes long_(70000);
  for (std::size_t i = 0; i < long_.size(); ++i) long_[i] = static_cast<std::uint8_t>(i * 7);
  // The expected block when only 3 of 100,000 promised bytes are there: the rest reads as zeros.
  Bytes padded = {5, 6, 7};
  padded.resize(100000, 0);

  // Cutting at 40 bytes leaves no size field, which reads as 0. Cutting at 41 leaves only its low
  // byte, 3, so three samples are expected, all of them zero.
  const LoadCase cases[] = {
      {"8-bit mono",
       WaveFile().rate(22050).samples({0x80, 0xFF, 0x00, 0x7F}).bytes(),
       22050,
       {0x80, 0xFF, 0x00, 0x7F}},
      {"16-bit stereo as plain bytes",
       WaveFile().rate(44100).channels(2).bits(16).samples({0x00, 0x10, 0xF0, 0x7F}).bytes(),
       44100,
       {0x00, 0x10, 0xF0, 0x7F}},
      {"rate keeps its low 16 bits", WaveFile().rate(0x12345).samples({1}).bytes(), 0x2345, {1}},
      {"data size 0: no block", WaveFile().rate(8000).bytes(), 8000, {}},
      {"header ends after the data tag", truncated(WaveFile().rate(8000).bytes(), 40), 8000, {}},
      {"header ends inside the size",
       truncated(WaveFile().rate(8000).dataSize(3).bytes(), 41),
       8000,
       {0, 0, 0}},
      {"samples missing read as zeros",
       WaveFile().samples({1, 2}).dataSize(5).bytes(),
       11025,
       {1, 2, 0, 0, 0}},
      {"65,535 bytes and more load whole", WaveFile().samples(long_).bytes(), 11025, long_},
      {"size far beyond the file", WaveFile().samples({5, 6, 7}).dataSize(100000).bytes(), 11025,
       padded},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = path("SOUND.WAV");
    put(name, c.file);
    // Starts with old contents, so a successful load has to replace every field, including
    // clearing the block when the data size is 0.
    SoundRecord record = recordOf({9, 9, 9}, 1);
    ASSERT_EQ(LoadSound(name, record), WaveLoaded);
    EXPECT_EQ(record.rate, c.rate);
    EXPECT_EQ(record.length, c.block.size());
    if (c.block.empty()) {
      EXPECT_EQ(record.data, nullptr);
    } else {
      ASSERT_NE(record.data, nullptr);
      EXPECT_TRUE(*record.data == c.block);
    }
  }
}

TEST_F(SoundEffectsTest, DataSizeEqualToTheLargestBlockFits) {
  // Exactly the data size; the rejection test above covers a limit one byte lower.
  limitHeapForTesting(100, 100);
  put(path("A.WAV"), WaveFile().samples(Bytes(100, 0x90)).bytes());
  SoundRecord record;
  EXPECT_EQ(LoadSound(path("A.WAV"), record), WaveLoaded);
  EXPECT_EQ(record.length, 100u);
}

// --- The time constant -----------------------------------------------------------------------

TEST(SoundTimeConstant, MatchesTheCardsFormula) {
  struct Case {
    std::uint16_t rate;
    std::uint8_t tc;
    std::uint32_t plays;
  };
  // The constant is 256 minus 1,000,000 div rate, kept to 8 bits, and the rate played is 1,000,000
  // div (256 minus the constant). For 11,025: 1,000,000 div 11,025 is 90, giving 166, which plays
  // at 11,111. For 1,000 the quotient is 1,000, and 256 - 1,000 = -744 wraps to 24, which plays at
  // 4,310.
  const Case cases[] = {
      {11025, 166, 11111}, {22050, 211, 22222}, {8000, 131, 8000},
      {44100, 234, 45454}, {3907, 1, 3921},     {3906, 0, 3906},  // 1,000,000 div rate reaches 256
      {1000, 24, 4310},    {1, 192, 15625},                       // only the low 8 bits stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(timeConstantFor(c.rate), c.tc);
    // Fed from the table and not from the result above, so each function is checked by itself.
    EXPECT_EQ(playbackRate(c.tc), c.plays);
  }
}

// --- Playing ---------------------------------------------------------------------------------

TEST_F(SoundEffectsTest, WideFilesPlayTheirBytesAsEightBitMono) {
  // 8,000 Hz plays at exactly 8,000 Hz: every sixth output frame is one sample, uninterpolated.
  const Bytes bytes = {0x00, 0x10, 0xF0, 0x7F, 0x80, 0x81, 0xFF, 0x01};
  put(path("WIDE.WAV"), WaveFile().rate(8000).channels(2).bits(16).samples(bytes).bytes());
  SoundRecord record;
  ASSERT_EQ(LoadSound(path("WIDE.WAV"), record), WaveLoaded);

  // Capture starts before the sound, so frame 0 of the capture is the first frame of the first
  // sample.
  backend.captureAudio();
  PlaySound(record);
  delay(10);
  ASSERT_EQ(heard().size(), 480u);
  // Had the bytes been taken as 16-bit stereo, these eight would make only two frames of sound
  // instead of eight samples.
  for (std::size_t k = 0; k < bytes.size(); ++k) EXPECT_EQ(heard()[6 * k], level(bytes[k])) << k;
  for (std::size_t i = 6 * bytes.size(); i < heard().size(); ++i) ASSERT_EQ(heard()[i], 0) << i;
}

TEST_F(SoundEffectsTest, NewSoundCutsOffThePlayingOneAtTheCardsRate) {
  const SoundRecord first = recordOf(Bytes(4000, 0xC0), 8000);    // half a second
  const SoundRecord second = recordOf(Bytes(1111, 0x40), 11025);  // plays at 11,111 Hz
  backend.captureAudio();
  PlaySound(first);
  delay(10);
  PlaySound(second);
  // Long enough for the second sound to end (about 100 ms) while the first, if it were still
  // running, would be heard after it.
  delay(200);

  ASSERT_EQ(heard().size(), 480u + 9600u);
  for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(heard()[i], level(0xC0)) << i;
  // The switch falls on the very next frame: nothing of the first sound is left over.
  EXPECT_EQ(heard()[480], level(0x40));
  std::size_t run = 480;
  while (run < heard().size() && heard()[run] != 0) ++run;
  // 1,111 samples at 11,111 Hz last 4,800 frames (4,837 at the file's own 11,025 Hz).
  EXPECT_NEAR(static_cast<double>(run - 480), 4800, 2);
  // The first sound does not resume once the second has ended.
  for (std::size_t i = run; i < heard().size(); ++i) ASSERT_EQ(heard()[i], 0) << i;
}

TEST_F(SoundEffectsTest, StartingTheSameSoundAgainRestartsIt) {
  Bytes ramp(400);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
  const SoundRecord record = recordOf(ramp, 8000);
  backend.captureAudio();
  PlaySound(record);
  delay(5);  // 240 frames: 40 samples in
  PlaySound(record);
  delay(5);
  ASSERT_EQ(heard().size(), 480u);
  // Frame 234 is 39 * 6, the last sample before the restart; frames 240 and 246 are then samples 0
  // and 1 again, where an ignored restart would give 40 and 41.
  EXPECT_EQ(heard()[234], level(39));
  EXPECT_EQ(heard()[240], level(0));
  EXPECT_EQ(heard()[246], level(1));
}

TEST_F(SoundEffectsTest, RecordsWithNothingToPlayNeitherSoundNorCutOff) {
  put(path("ZERO.WAV"), WaveFile().rate(8000).bytes());
  SoundRecord zeroSize;
  ASSERT_EQ(LoadSound(path("ZERO.WAV"), zeroSize), WaveLoaded);
  // The failed load leaves this record at its defaults, with no block.
  SoundRecord missing;
  ASSERT_EQ(LoadSound(path("NONE.WAV"), missing), WaveNoRiff);
  const struct {
    const char* what;
    SoundRecord record;
  } cases[] = {
      {"empty record", SoundRecord{}},
      {"file was missing", missing},
      {"data size 0", zeroSize},
      {"rate 0", recordOf(Bytes(100, 0x40), 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh machine per case, made the active one for this pass, so that its capture starts
    // empty and no sound of an earlier case is still running.
    HeadlessBackend quiet;
    Machine m{quiet};
    MachineScope active{m};
    quiet.captureAudio();
    PlaySound(c.record);
    delay(5);
    for (std::int16_t s : quiet.capturedAudio()) ASSERT_EQ(s, 0);

    // And a sound that plays goes on.
    PlaySound(recordOf(Bytes(800, 0xC0), 8000));
    delay(5);
    // The 800 samples last 100 ms, so the sound is only 5 ms in when this start is tried.
    PlaySound(c.record);
    delay(5);
    ASSERT_EQ(quiet.capturedAudio().size(), 720u);
    // Frame 600 lies in the third stretch of 240 frames (480 to 719), after the empty start.
    EXPECT_EQ(quiet.capturedAudio()[600], level(0xC0));
  }
}

TEST_F(SoundEffectsTest, ProbeFindsTheCardAtTheFirstPortWhenThereIsAudio) {
  EXPECT_TRUE(ProbeSoundCard(2));
  EXPECT_TRUE(ProbeSoundCard(4));
}

TEST_F(SoundEffectsTest, WithoutAudioProbesFailAndSoundsStillLoadButPlayNothing) {
  backend.removeAudio();
  EXPECT_FALSE(ProbeSoundCard(2));
  EXPECT_FALSE(ProbeSoundCard(4));

  put(path("A.WAV"), WaveFile().samples({1, 2, 3}).bytes());
  SoundRecord record;
  ASSERT_EQ(LoadSound(path("A.WAV"), record), WaveLoaded);
  backend.captureAudio();
  PlaySound(record);
  delay(5);
  // Without audio no frames are produced at all, which is different from frames of silence.
  EXPECT_TRUE(heard().empty());
}

}  // namespace
}  // namespace nib
