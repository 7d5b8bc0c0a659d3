// SPDX-License-Identifier: GPL-2.0-or-later
// Level links: every level and set comes back byte for byte, and every kind of bad link is
// refused with its reason and without touching the set it was read into.
#include "level/level_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "level/level_file.h"

namespace nib {
namespace {

using Bytes = std::vector<std::uint8_t>;

LevelSet dataSetLevels() {
  std::ifstream in(std::string(NIB_DATA_DIR) + "/NIBBLOT.VEL", std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(file.size(), LevelFileSize);
  LevelSet set{};
  if (file.size() == LevelFileSize)
    std::memcpy(&set, file.data() + LevelFileHeaderSize, sizeof set);
  return set;
}

LevelSet randomSet(unsigned seed, int highestTile) {
  std::mt19937 random(seed);
  LevelSet set;
  for (LevelRecord& level : set) {
    for (TileCode& cell : level.maze.cells)
      cell = static_cast<TileCode>(random() % static_cast<unsigned>(highestTile + 1));
    for (std::uint8_t& count : level.counts) count = static_cast<std::uint8_t>(random());
  }
  return set;
}

// Every count from 0 to 255 somewhere in the set, and tile codes 10..255 in every maze.
LevelSet highCodesSet(int start) {
  LevelSet set;
  for (int n = 0; n < LevelCount; ++n) {
    for (int i = 0; i < MazeCells; ++i)
      set[n].maze.cells[i] = static_cast<TileCode>(10 + (i + n) % 246);
    for (int k = 0; k < 4; ++k) set[n].counts[k] = static_cast<std::uint8_t>(start + n * 4 + k);
  }
  return set;
}

// A set whose every byte is known, so that a reader's write shows.
LevelSet knownSet() {
  LevelSet set;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&set);
  for (std::size_t i = 0; i < sizeof set; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return set;
}

TEST(LevelLinkTest, SetsAndEachOfTheirLevelsComeBackWhole) {
  struct Case {
    std::string name;
    LevelSet set;
  };
  std::vector<Case> cases = {
      {"the data set's NIBBLOT.VEL", dataSetLevels()},
      {"an empty set", LevelSet{}},
      {"random tiles 0..9", randomSet(1, 9)},
      {"random tiles 0..255", randomSet(2, 255)},
      {"tile codes above 9, counts 0..39", highCodesSet(0)},
  };
  for (int start = 40; start < 256; start += 40) {
    cases.push_back({"counts " + std::to_string(start) + " and up", highCodesSet(start)});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string setLink = levelSetLink(c.set);
    EXPECT_LE(setLink.size(), MaxLinkLength);
    const LinkContents whole = readLevelLink(setLink);
    ASSERT_EQ(whole.problem, LinkProblem::None) << linkProblemText(whole.problem);
    EXPECT_EQ(whole.kind, LinkKind::Set);
    EXPECT_TRUE(whole.levels == c.set);

    std::size_t longest = 0;
    for (int n = 0; n < LevelCount; ++n) {
      const std::string link = levelLink(c.set[n]);
      longest = std::max(longest, link.size());
      LinkKind kind = LinkKind::Set;
      LevelSet into = knownSet();
      ASSERT_EQ(readLevelLink(link, kind, into), LinkProblem::None) << n;
      EXPECT_EQ(kind, LinkKind::Level);
      EXPECT_TRUE(into[0] == c.set[n]) << n;
      // The other nine are the caller's.
      EXPECT_EQ(std::memcmp(&into[1], &knownSet()[1], 9 * sizeof(LevelRecord)), 0) << n;
    }
    std::printf("link of %s: the set %zu characters, its longest level %zu\n", c.name.c_str(),
                setLink.size(), longest);
  }
}

// The encoder's own base64url, for streams made by hand.
std::string base64url(const Bytes& bytes) {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::uint8_t b : bytes) {
    bits = bits << 8 | b;
    count += 8;
    while (count >= 6) text += alphabet[(bits >> (count -= 6)) & 0x3F];
  }
  if (count > 0) text += alphabet[(bits << (6 - count)) & 0x3F];
  return text;
}

std::uint32_t crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

Bytes littleEndian(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A stream of a body as given: its length before it and the check after.
std::string streamLink(const char* prefix, const Bytes& body, std::uint32_t check = 0) {
  Bytes stream;
  const std::size_t v = body.size() - 1;
  if (v < 0x80) {
    stream.push_back(static_cast<std::uint8_t>(v));
  } else {
    stream.push_back(static_cast<std::uint8_t>(0x80 | v >> 8));
    stream.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  stream.insert(stream.end(), body.begin(), body.end());
  const Bytes checkBytes = littleEndian(check);
  stream.insert(stream.end(), checkBytes.begin(), checkBytes.end());
  return prefix + base64url(stream);
}

Bytes repeated(std::initializer_list<std::uint8_t> tokens, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), tokens);
  return out;
}

// A link with one more run of literals than a level holds: 5 runs of 128 make 640 bytes, and a
// run of 5 more goes 1 past the end.
Bytes pastTheEnd() {
  Bytes body;
  for (int i = 0; i < 5; ++i) {
    body.push_back(0x7F);
    body.insert(body.end(), 128, 1);
  }
  body.push_back(0x04);
  body.insert(body.end(), 5, 2);
  return body;
}

TEST(LevelLinkTest, BadLinksSayWhatIsWrongAndChangeNothing) {
  const LevelSet data = dataSetLevels();
  const std::string level = levelLink(data[2]);
  const std::string set = levelSetLink(data);
  const std::string payload = level.substr(6);
  std::string damaged = level;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  // The last character's lowest bit is one the stream does not use (its bits end before), and
  // a writer leaves it zero.
  ASSERT_NE((level.size() - 6) % 4, 0u);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string dirtyPadding = level;
  dirtyPadding.back() = alphabet[alphabet.find(level.back()) ^ 1];
  // Back-references of 130 bytes behind one literal byte, past the 6,440 a set holds.
  const Bytes bomb = [] {
    Bytes body = {0x00, 0x01};
    Bytes refs = repeated({0xFF, 0x00}, 60);
    body.insert(body.end(), refs.begin(), refs.end());
    return body;
  }();

  struct Case {
    const char* name;
    std::string text;
    LinkProblem problem;
  };
  const Case cases[] = {
      {"empty", "", LinkProblem::NotALink},
      {"an address", "https://example.org/", LinkProblem::NotALink},
      {"another prefix", "nob" + level.substr(3), LinkProblem::NotALink},
      {"an unknown kind", "nibQ1." + payload, LinkProblem::NotALink},
      {"a version of leading zeros", "nibL01." + payload, LinkProblem::NotALink},
      {"markup", "<img src=x onerror=alert(1)>", LinkProblem::NotALink},
      {"a later version", "nibL2." + payload, LinkProblem::LaterVersion},
      {"a much later version of another kind", "nibZ123." + payload, LinkProblem::LaterVersion},
      {"a damaged character", damaged, LinkProblem::Damaged},
      {"a character outside base64url", level.substr(0, 20) + "+" + level.substr(21),
       LinkProblem::Damaged},
      {"padding bits set", dirtyPadding, LinkProblem::Damaged},
      {"cut in the prefix", level.substr(0, 4), LinkProblem::Truncated},
      {"cut after the version", level.substr(0, 5), LinkProblem::Truncated},
      {"cut after the dot", level.substr(0, 6), LinkProblem::Truncated},
      {"cut after one character", level.substr(0, 7), LinkProblem::Truncated},
      {"cut in half", level.substr(0, level.size() / 2), LinkProblem::Truncated},
      {"cut by one character", level.substr(0, level.size() - 1), LinkProblem::Truncated},
      {"a set cut in its check", set.substr(0, set.size() - 3), LinkProblem::Truncated},
      {"a back-reference before the start", streamLink("nibL1.", {0x80, 0x00}),
       LinkProblem::Damaged},
      {"a back-reference one byte too far", streamLink("nibL1.", {0x00, 0x05, 0x80, 0x01}),
       LinkProblem::Damaged},
      {"a literal run past the end", streamLink("nibL1.", pastTheEnd()), LinkProblem::Damaged},
      {"a stream expanding past a set", streamLink("nibS1.", bomb), LinkProblem::Damaged},
      // 644 bytes of 1, then the right check twice: once as bytes of the body past the records.
      {"a body going on after the records",
       streamLink(
           "nibL1.",
           [] {
             Bytes body = {0x00, 0x01, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xF8, 0x00};
             const Bytes check = littleEndian(crc32(Bytes(644, 1)));
             body.insert(body.end(), check.begin(), check.end());
             return body;
           }(),
           crc32(Bytes(644, 1))),
       LinkProblem::Damaged},
      {"input past the bound", "nibS1." + std::string(MaxLinkLength - 5, 'A'),
       LinkProblem::TooLong},
      {"a good link made too long", set + std::string(MaxLinkLength + 1 - set.size(), 'A'),
       LinkProblem::TooLong},
      {"trailing garbage", level + "AAAA", LinkProblem::Damaged},
      {"a query behind", level + "&x=1", LinkProblem::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelSet into = knownSet();
    LinkKind kind = LinkKind::Set;
    EXPECT_EQ(readLevelLink(c.text, kind, into), c.problem) << c.text.substr(0, 80);
    EXPECT_TRUE(into == knownSet());
    EXPECT_EQ(kind, LinkKind::Set);
    EXPECT_GT(std::strlen(linkProblemText(c.problem)), 0u);
  }
}

// A character changed anywhere is caught: the lengths or the check see it, never the player.
TEST(LevelLinkTest, NoChangedCharacterIsTakenForALevel) {
  const std::string link = levelLink(dataSetLevels()[0]);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (std::size_t at = 6; at < link.size(); ++at) {
    for (char c : {'A', 'f', '9', '_'}) {
      if (link[at] == c) continue;
      std::string changed = link;
      changed[at] = c;
      const LinkProblem problem = readLevelLink(changed).problem;
      // Only the body's length, in the first characters, can make a whole link look cut short.
      if (at < 9 && problem == LinkProblem::Truncated) continue;
      EXPECT_EQ(problem, LinkProblem::Damaged) << "at " << at << ": " << c;
    }
  }
}

}  // namespace
}  // namespace nib
