// SPDX-License-Identifier: GPL-2.0-or-later
// Writes each fuzz target's seed corpus: the data set's files it reads, and small hand-made cases
// at the edges the readers decide on (sizes one short, wrong tags, headers off by a byte).
// Usage: make_fuzz_seeds <data folder> <seed folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "level/level_link.h"
#include "machine/session_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// main sets both paths before the first seeder runs; dataFile and seed read them and have no other
// source for the folders.
fs::path dataDir;
fs::path seedDir;

// Reads the whole file into memory. A file that can't be opened ends the program with status 1,
// leaving the seeds written up to then on disk.
Bytes dataFile(const std::string& name) {
  std::ifstream in(dataDir / name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_fuzz_seeds: %s is missing from the data set\n", name.c_str());
    std::exit(1);
  }
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each target has a folder of its own, made on first use. A seed of the same name from an earlier
// run is replaced, but seeds that were since renamed or dropped stay there.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(seedDir / target);
  std::ofstream out(seedDir / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Works on its own copy, so callers can cut the same bytes many times. A size beyond the end would
// lengthen the copy with zeros instead.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The offset must lie inside the bytes: it is not checked. The caller's bytes stay as they are.
Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// Low byte first, whatever the host's byte order; bits above 16 are dropped. The vector must
// already reach at + 1.
void put16(Bytes& bytes, std::size_t at, std::uint32_t v) {
  bytes[at] = v & 0xff;
  bytes[at + 1] = (v >> 8) & 0xff;
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = (v >> (8 * i)) & 0xff;
}

void levelSeeds() {
  const Bytes levels = dataFile("NIBBLOT.VEL");
  seed("level_file", "NIBBLOT.VEL", levels);
  seed("level_file", "empty", {});
  seed("level_file", "header-only", cut(levels, nib::LevelFileHeaderSize));
  seed("level_file", "one-short", cut(levels, nib::LevelFileSize - 1));
  seed("level_file", "lower-case", withByte(levels, 0, 'n'));
  // The header is 37 characters of text, the mark 0x1A at offset 37 and three zeros, 41 bytes in
  // all.
  seed("level_file", "no-eof-mark", withByte(levels, 37, 0));
  Bytes longer = levels;
  // The tail is 0xee, not zero, so that bytes read from beyond the levels would show.
  longer.resize(levels.size() + 100, 0xee);
  seed("level_file", "longer", longer);
  // The first level's 640 cells, 32 by 20, without the 41 header bytes before them.
  seed("level_file", "maze", Bytes(levels.begin() + 41, levels.begin() + 41 + 640));
  // This cut begins at the start of the file, so the header's text stands where the first cells
  // would be.
  seed("level_file", "maze-with-header", cut(levels, nib::MazeFileSize));
}

Bytes textBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Links of the data set's levels made by the writer, and the same cut, changed and lengthened.
void linkSeeds() {
  const Bytes file = dataFile("NIBBLOT.VEL");
  nib::LevelSet set{};
  // memcpy takes sizeof set bytes whatever the file holds, so the size is checked first. With any
  // other size the links are made from an all-zero set.
  if (file.size() == nib::LevelFileSize) {
    std::memcpy(&set, file.data() + nib::LevelFileHeaderSize, sizeof set);
  }
  const Bytes whole = textBytes(nib::levelSetLink(set));
  const Bytes one = textBytes(nib::levelLink(set[0]));
  seed("level_link", "set", whole);
  seed("level_link", "level", one);
  seed("level_link", "empty-set", textBytes(nib::levelSetLink(nib::LevelSet{})));
  seed("level_link", "empty", {});
  seed("level_link", "prefix-only", cut(one, 6));
  seed("level_link", "level-cut", cut(one, one.size() / 2));
  seed("level_link", "set-cut", cut(whole, whole.size() - 1));
  seed("level_link", "later-version", withByte(one, 4, '2'));
  // The replacement depends on the old character so that the link really changes: an A becomes B,
  // anything else becomes A.
  seed("level_link", "changed",
       withByte(one, one.size() / 2, one[one.size() / 2] == 'A' ? 'B' : 'A'));
  Bytes longer = whole;
  // One character over the limit.
  longer.resize(nib::MaxLinkLength + 1, 'A');
  seed("level_link", "too-long", longer);
  // The raw records, for the writer's side.
  seed("level_link", "records", Bytes(file.begin() + 41, file.end()));
}

// Makes an 800-byte head, zero but for the height at offset 4, then pixels counting 0 to 255 and
// round again. Height and pixel count are separate so that they can disagree.
Bytes picture(std::uint32_t height, std::size_t pixels) {
  Bytes bytes(800 + pixels, 0);
  put16(bytes, 4, height);
  for (std::size_t i = 0; i < pixels; ++i) bytes[800 + i] = static_cast<std::uint8_t>(i);
  return bytes;
}

void pictureSeeds() {
  seed("picture", "SCREEN.CEL", dataFile("SCREEN.CEL"));
  seed("picture", "small", picture(2, 8));
  seed("picture", "no-rows", picture(0, 8));
  // Eight pixels shared among nine rows give a width of 8 / 9 = 0.
  seed("picture", "no-columns", picture(9, 8));
  seed("picture", "head-only", picture(1, 0));
  seed("picture", "short-head", cut(picture(1, 0), 799));
  // 321 columns of 200 rows, one column more than a 320-pixel screen.
  seed("picture", "wider-than-screen", picture(200, 321 * 200));
  seed("picture", "one-row", picture(1, 64000));
  // The largest picture taken and the smallest refused, so that the fuzzer works around both.
  seed("picture", "largest", picture(1, 65531));
  seed("picture", "too-large", picture(1, 65532));
}

// The world target's input: a selector byte (the file kind in bits 0 to 2, the module in bits 4
// and 5, world 2 in bit 7), then the file.
void worldSeed(const std::string& name, std::uint8_t selector, const Bytes& file) {
  // The braces matter: they make one byte holding the selector, where parentheses would make that
  // many zero bytes.
  Bytes bytes{selector};
  bytes.insert(bytes.end(), file.begin(), file.end());
  seed("world", name, bytes);
}

void worldSeeds() {
  // A row for each world, with columns in the order of the world target's Replaced values:
  // palette, tiles, two backgrounds. The column index becomes the selector's kind, so both orders
  // must change together.
  const char* files[2][4] = {{"WORLD1.COL", "WORLD1.PMP", "NIBBLOT.CEL", "NIBBLOT2.CEL"},
                             {"WORLD2.COL", "WORLD2.PMP", "NIBBLOT3.CEL", "NIBBLOT4.CEL"}};
  for (int w = 0; w < 2; ++w) {
    for (int kind = 0; kind < 4; ++kind) {
      // World 2's first background has w = 1 and kind = 2, which gives 0x82.
      const auto selector = static_cast<std::uint8_t>(w << 7 | kind);
      const Bytes file = dataFile(files[w][kind]);
      worldSeed(files[w][kind], selector, file);
      worldSeed(std::string(files[w][kind]) + "-one-short", selector, cut(file, file.size() - 1));
    }
  }
  const char* music[3] = {"ADTHELIB.HSC", "WVBOMBE.HSC", "FIGHT.HSC"};
  // The index is the module number: FIGHT.HSC, at 2, gets selector 0x24.
  for (int m = 0; m < 3; ++m) {
    // Kind 4 (music) with the module number in bits 4 and 5.
    worldSeed(music[m], static_cast<std::uint8_t>(m << 4 | 4), dataFile(music[m]));
  }
  // A module past 64 KB: its length is kept as 16 bits.
  Bytes big = dataFile(music[0]);
  // 65,636 bytes, which as a 16-bit length is 100.
  big.resize(65536 + 100, 0);
  worldSeed("big-module", 4, big);
}

void fontSeeds() {
  const Bytes font = dataFile("NIBBLOT.FNT");
  seed("font", "NIBBLOT.FNT", font);
  seed("font", "dos.fnt", dataFile("dos.fnt"));
  seed("font", "one-short", cut(font, font.size() - 1));
  seed("font", "empty", {});
}

// Builds an 8-bit mono PCM file. dataSize is only what the header claims, samples is what really
// follows, so a seed can promise more than it holds.
Bytes wave(std::uint32_t rate, std::uint32_t dataSize, std::size_t samples) {
  // 0x80 is silence in unsigned 8-bit sound. The 44 header bytes are all overwritten below.
  Bytes bytes(44 + samples, 0x80);
  std::memcpy(bytes.data(), "RIFF", 4);
  // Counts everything after the first 8 bytes, so 16 samples give 60 - 8 = 52. It follows the real
  // length even where dataSize does not.
  put32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
  std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
  put32(bytes, 16, 16);
  put16(bytes, 20, 1);
  put16(bytes, 22, 1);
  put32(bytes, 24, rate);
  // Bytes per second equal the sample rate, as one channel of 8 bits is one byte a sample.
  put32(bytes, 28, rate);
  put16(bytes, 32, 1);
  put16(bytes, 34, 8);
  std::memcpy(bytes.data() + 36, "data", 4);
  put32(bytes, 40, dataSize);
  return bytes;
}

void wavSeeds() {
  for (const char* name :
       {"DEADDOG.WAV", "HEREDOG.WAV", "NIII.WAV", "TRI5.WAV", "HAPPY.WAV", "BIGROARS.WAV"}) {
    seed("wav", name, dataFile(name));
  }
  seed("wav", "small", wave(11025, 16, 16));
  seed("wav", "no-data", wave(11025, 0, 0));
  seed("wav", "data-past-the-end", wave(8000, 5000, 10));
  seed("wav", "largest", wave(11025, 16u << 20, 16));  // the reader's cap: loads
  seed("wav", "past-the-cap", wave(11025, (16u << 20) + 1, 16));
  seed("wav", "rate-zero", wave(0, 8, 8));
  seed("wav", "rate-low", wave(3000, 8, 8));
  // Ends right after the "data" tag, before its size field.
  seed("wav", "header-cut", cut(wave(11025, 0, 0), 40));
  Bytes list = wave(22050, 8, 8);
  // Renames the only data chunk, so the file has a well-formed chunk but no sound data.
  std::memcpy(list.data() + 36, "LIST", 4);
  seed("wav", "list-chunk", list);
}

// A module of `patterns` patterns with the order list given, the rest of it the end mark.
Bytes module(int patterns, std::initializer_list<std::uint8_t> order) {
  // 1,587 bytes come before the patterns: 1,536 of instruments, 12 each, and 51 of order list. A
  // pattern is 64 rows of 9 channels at 2 bytes, or 1,152.
  Bytes bytes(1587 + 1152 * static_cast<std::size_t>(patterns), 0);
  // The end marks go in first, so the positions that the order given does not reach keep them. The
  // order may have at most 51 entries; more would run into the first pattern.
  std::fill(bytes.begin() + 1536, bytes.begin() + 1587, 0xff);
  std::size_t at = 1536;
  for (std::uint8_t entry : order) bytes[at++] = entry;
  for (int i = 0; i < 9; ++i) {  // instruments 0..8: a plain tone
    std::uint8_t* ins = bytes.data() + 12 * i;
    ins[0] = ins[1] = 0x01;
    ins[4] = ins[5] = 0xf2;
    ins[6] = ins[7] = 0x54;
  }
  return bytes;
}

void cell(Bytes& bytes, int pattern, int row, int channel, std::uint8_t note, std::uint8_t effect) {
  // Pattern, row and channel count from 0: pattern 1, row 5, channel 0 is at 1587 + 1152 + 90 =
  // 2829.
  const std::size_t at = 1587 + pattern * 1152 + (row * 9 + channel) * 2;
  bytes[at] = note;
  bytes[at + 1] = effect;
}

void hscSeeds() {
  for (const char* name : {"ADTHELIB.HSC", "WVBOMBE.HSC", "FIGHT.HSC"}) {
    seed("hsc", name, dataFile(name));
  }
  Bytes one = module(1, {0});
  cell(one, 0, 0, 0, 57, 0);
  cell(one, 0, 4, 0, 0x7f, 0);
  seed("hsc", "one-note", one);
  Bytes effects = module(2, {0, 1, 0x80});
  cell(effects, 0, 0, 1, 0x80, 3);   // instrument select
  cell(effects, 0, 1, 1, 60, 0x13);  // slide
  cell(effects, 0, 2, 6, 30, 0x05);  // percussion
  cell(effects, 0, 3, 2, 40, 0xf0);  // fastest speed
  cell(effects, 1, 5, 0, 50, 0xd2);  // position jump
  cell(effects, 1, 9, 3, 20, 0x01);  // pattern break
  seed("hsc", "effects", effects);
  seed("hsc", "jumps", module(3, {2, 0, 1, 0x80, 0x82}));
  Bytes stray = module(1, {0});
  // One byte beyond a whole pattern, so the size is no longer 1,587 plus a multiple of 1,152.
  stray.push_back(0x5a);
  seed("hsc", "stray-byte", stray);
  seed("hsc", "starts-on-jump", module(2, {0x81, 0}));
  // The largest size the player takes, so that the fuzzer tries sizes up to it.
  Bytes largest = module(50, {0, 49, 0x81});
  // 1,587 + 50 * 1,152 + 1 = 59,188 bytes. The order list names pattern 49, the last one.
  largest.push_back(0x5a);
  seed("hsc", "fifty-patterns", largest);
}

// A run of every event kind, whole and at the edges the reader decides on.
void sessionSeeds() {
  using nib::SessionEvent;
  using Kind = SessionEvent::Kind;
  nib::Session run;
  run.header.program = "nibblotgame";
  run.header.numLock = true;
  run.header.files = {{"NIBBLOT.VEL", true, 6481, 0x0123456789abcdefu},
                      {"WORLD1.COL", false, 0, 0}};
  // Times never go backwards. Two events share 1000 and the last two share the maximum, so steps
  // of zero are covered as well as very long ones. End comes last.
  run.events = {{Kind::Key, 1000, 0x1c, 0, 0},
                {Kind::Read, 1000, 1, 0x12345678, 0},
                {Kind::Read, 2000, 2, 655360, 0},
                {Kind::Check, 16667, 0, 0xdeadbeef, 0},
                {Kind::Key, 1u << 30, 0x9c, 0, 0},
                {Kind::Quit, nib::MaxSessionTime, 0, 0, 0},
                {Kind::End, nib::MaxSessionTime, 0, 255, 0xfedcba9876543210u}};
  run.complete = true;
  const Bytes whole = nib::encodeSession(run);
  seed("session", "whole", whole);
  seed("session", "empty", {});
  seed("session", "header-only", nib::encodeSession({run.header, {}, false}));
  // The 11 must match the encoded length of the End event with the values above; if that changes,
  // this seed would keep part of End, as the next one does on purpose.
  seed("session", "no-end", cut(whole, whole.size() - 11));
  seed("session", "cut-in-end", cut(whole, whole.size() - 3));
  seed("session", "newer-format", withByte(whole, 8, 2));
  Bytes after = whole;
  after.push_back(0);
  seed("session", "byte-after-end", after);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <data folder> <seed folder>\n");
    // Status 2 is wrong usage; a missing data file gives 1.
    return 2;
  }
  dataDir = argv[1];
  seedDir = argv[2];
  levelSeeds();
  linkSeeds();
  pictureSeeds();
  worldSeeds();
  fontSeeds();
  wavSeeds();
  hscSeeds();
  sessionSeeds();
  return 0;
}
