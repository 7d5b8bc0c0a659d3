// SPDX-License-Identifier: GPL-2.0-or-later
// Level links: a byte-oriented LZ77 coder (literal runs and back-references, which also make the
// runs of one tile), a CRC-32 of the records, and base64url without padding.
#include "level/level_link.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace nib {

namespace {

constexpr std::string_view Magic = "nib";
constexpr char KindLevel = 'L';
constexpr char KindSet = 'S';
constexpr int Version = 1;  // one digit, as the writer writes it

constexpr std::size_t LevelBytes = sizeof(LevelRecord);  // 644
constexpr std::size_t SetBytes = sizeof(LevelSet);       // 6,440

// Tokens: 0x00..0x7F a run of 1..128 literal bytes follows; 0x80..0xFF a back-reference of
// 3..130 bytes, its distance behind as a one- or two-byte number.
constexpr std::size_t MaxLiteralRun = 128;
constexpr std::size_t MinMatch = 3;
constexpr std::size_t MaxMatch = 130;
// Two bytes of distance cost a byte more, which a three-byte match would not win back.
constexpr std::size_t MinFarMatch = 4;
constexpr std::size_t NearDistance = 128;
constexpr std::size_t MaxNumber = 0x7FFF + 1;

// The most a stream can hold: every byte a literal, one token per full run, the body's length
// and the check behind.
constexpr std::size_t worstStream(std::size_t n) {
  return 2 + n + (n + MaxLiteralRun - 1) / MaxLiteralRun + 4;
}
constexpr std::size_t base64Length(std::size_t bytes) {
  return (bytes * 8 + 5) / 6;
}
static_assert(Magic.size() + 3 + base64Length(worstStream(SetBytes)) <= MaxLinkLength);
static_assert(worstStream(SetBytes) - 6 < MaxNumber);

constexpr char Base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `value` (1..MaxNumber) stored less one at `to`; returns the bytes it took.
std::size_t writeNumber(std::size_t value, std::uint8_t* to) {
  const std::size_t v = value - 1;
  if (v < 0x80) {
    to[0] = static_cast<std::uint8_t>(v);
    return 1;
  }
  to[0] = static_cast<std::uint8_t>(0x80 | (v >> 8));
  to[1] = static_cast<std::uint8_t>(v & 0xFF);
  return 2;
}

// The stream as it is written: a coder that never does worse than all literals fits a set's
// worst case, so it needs no growing.
struct Stream {
  std::array<std::uint8_t, worstStream(SetBytes)> bytes;
  std::size_t size = 0;

  void put(std::uint8_t b) { bytes[size++] = b; }
  void putNumber(std::size_t value) { size += writeNumber(value, bytes.data() + size); }
};

// Greedy matching over hash chains of three-byte prefixes; the nearest of equal lengths wins,
// since a near distance is a byte shorter.
void compress(std::span<const std::uint8_t> in, Stream& out) {
  constexpr std::size_t HashSize = 1 << 12;
  constexpr int ChainLimit = 256;
  const std::size_t n = in.size();
  std::vector<int> head(HashSize, -1);
  std::vector<int> previous(n, -1);
  const auto hashAt = [&](std::size_t i) {
    return ((in[i] * 2654435761u) ^ (in[i + 1] * 40503u) ^ in[i + 2]) & (HashSize - 1);
  };
  const auto insert = [&](std::size_t i) {
    if (i + MinMatch > n) return;
    const std::size_t h = hashAt(i);
    previous[i] = head[h];
    head[h] = static_cast<int>(i);
  };

  std::size_t literalStart = 0;
  const auto flushLiterals = [&](std::size_t end) {
    while (literalStart < end) {
      const std::size_t run = std::min(end - literalStart, MaxLiteralRun);
      out.put(static_cast<std::uint8_t>(run - 1));
      for (std::size_t k = 0; k < run; ++k) out.put(in[literalStart++]);
    }
  };

  std::size_t i = 0;
  while (i < n) {
    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    if (i + MinMatch <= n) {
      int tries = ChainLimit;
      for (int at = head[hashAt(i)]; at >= 0 && tries-- > 0; at = previous[at]) {
        const std::size_t from = static_cast<std::size_t>(at);
        const std::size_t distance = i - from;
        if (distance > MaxNumber) break;
        const std::size_t limit = std::min(MaxMatch, n - i);
        std::size_t length = 0;
        while (length < limit && in[from + length] == in[i + length]) ++length;
        const std::size_t least = distance <= NearDistance ? MinMatch : MinFarMatch;
        if (length >= least && length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == limit) break;
        }
      }
    }
    if (bestLength == 0) {
      insert(i);
      ++i;
      if (i - literalStart == MaxLiteralRun) flushLiterals(i);
      continue;
    }
    flushLiterals(i);
    out.put(static_cast<std::uint8_t>(0x80 | (bestLength - MinMatch)));
    out.putNumber(bestDistance);
    for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
    i += bestLength;
    literalStart = i;
  }
  flushLiterals(n);
}

std::string makeLink(char kind, std::span<const std::uint8_t> records) {
  // The body goes after room for its length, which is known once it is written.
  Stream body;
  body.size = 2;
  compress(records, body);
  std::uint8_t length[2];
  const std::size_t taken = writeNumber(body.size - 2, length);
  const std::size_t start = 2 - taken;
  std::copy(length, length + taken, body.bytes.begin() + static_cast<std::ptrdiff_t>(start));
  const std::uint32_t check = crc32(records);
  for (int k = 0; k < 4; ++k) body.put(static_cast<std::uint8_t>(check >> (8 * k)));

  std::string text(Magic);
  text += kind;
  text += static_cast<char>('0' + Version);
  text += '.';
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t at = start; at < body.size; ++at) {
    bits = (bits << 8) | body.bytes[at];
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += Base64Alphabet[(bits >> count) & 0x3F];
    }
  }
  if (count > 0) text += Base64Alphabet[(bits << (6 - count)) & 0x3F];
  return text;
}

// The payload's bytes, decoded as they are read; every character is known to be of the alphabet.
class Base64Reader {
 public:
  explicit Base64Reader(std::string_view text) : text_(text) {}

  std::size_t size() const { return text_.size() * 6 / 8; }
  std::size_t left() const { return size() - taken_; }

  std::uint8_t next() {
    while (count_ < 8) {
      bits_ = (bits_ << 6) | static_cast<std::uint32_t>(base64Value(text_[at_++]));
      count_ += 6;
    }
    count_ -= 8;
    ++taken_;
    const auto byte = static_cast<std::uint8_t>(bits_ >> count_);
    bits_ &= (1u << count_) - 1;
    return byte;
  }

  // After the last byte: what is left of the text is only the zero bits a writer pads with.
  bool endsClean() {
    while (at_ < text_.size()) {
      bits_ = (bits_ << 6) | static_cast<std::uint32_t>(base64Value(text_[at_++]));
      count_ += 6;
    }
    return count_ < 6 && bits_ == 0;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t taken_ = 0;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

// A number of the stream, or 0 when the bytes end first.
std::size_t takeNumber(Base64Reader& in, std::size_t& budget) {
  if (budget == 0) return 0;
  --budget;
  const std::uint8_t first = in.next();
  if (first < 0x80) return std::size_t{first} + 1;
  if (budget == 0) return 0;
  --budget;
  return ((std::size_t{first} & 0x7F) << 8 | in.next()) + 1;
}

// Expands exactly `bodyLength` bytes of the stream into exactly out.size() bytes.
bool expand(Base64Reader& in, std::size_t bodyLength, std::span<std::uint8_t> out) {
  std::size_t made = 0;
  std::size_t budget = bodyLength;
  while (made < out.size()) {
    if (budget == 0) return false;
    --budget;
    const std::uint8_t token = in.next();
    if (token < 0x80) {
      const std::size_t run = std::size_t{token} + 1;
      if (run > out.size() - made || run > budget) return false;
      budget -= run;
      for (std::size_t k = 0; k < run; ++k) out[made++] = in.next();
    } else {
      const std::size_t length = (token & 0x7Fu) + MinMatch;
      const std::size_t distance = takeNumber(in, budget);
      if (distance == 0 || distance > made || length > out.size() - made) return false;
      for (std::size_t k = 0; k < length; ++k, ++made) out[made] = out[made - distance];
    }
  }
  return budget == 0;
}

// "nib", the kind, the version in decimal without leading zeros, ".": what follows is the
// payload. A version of this reader's or none gives the payload's start.
LinkProblem readPrefix(std::string_view text, char& kind, std::size_t& payload) {
  if (text.substr(0, Magic.size()) != Magic || text.size() == Magic.size()) {
    return LinkProblem::NotALink;
  }
  kind = text[Magic.size()];
  if (kind < 'A' || kind > 'Z') return LinkProblem::NotALink;
  std::size_t at = Magic.size() + 1;
  if (at == text.size()) return LinkProblem::Truncated;
  if (text[at] < '1' || text[at] > '9') return LinkProblem::NotALink;
  long version = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (version < 1000000) version = version * 10 + (text[at] - '0');
    ++at;
  }
  if (at == text.size())
    return version > Version ? LinkProblem::LaterVersion : LinkProblem::Truncated;
  if (text[at] != '.') return LinkProblem::NotALink;
  if (version > Version) return LinkProblem::LaterVersion;
  if (kind != KindLevel && kind != KindSet) return LinkProblem::NotALink;
  payload = at + 1;
  return LinkProblem::None;
}

}  // namespace

std::string levelLink(const LevelRecord& level) {
  std::array<std::uint8_t, LevelBytes> bytes;
  std::memcpy(bytes.data(), &level, LevelBytes);
  return makeLink(KindLevel, bytes);
}

std::string levelSetLink(const LevelSet& set) {
  std::array<std::uint8_t, SetBytes> bytes;
  std::memcpy(bytes.data(), &set, SetBytes);
  return makeLink(KindSet, bytes);
}

LinkProblem readLevelLink(std::string_view text, LinkKind& kind, LevelSet& levels) {
  if (text.size() > MaxLinkLength) return LinkProblem::TooLong;
  char kindLetter = 0;
  std::size_t payloadAt = 0;
  if (const LinkProblem p = readPrefix(text, kindLetter, payloadAt); p != LinkProblem::None) {
    return p;
  }
  const std::string_view payload = text.substr(payloadAt);
  for (char c : payload) {
    if (base64Value(c) < 0) return LinkProblem::Damaged;
  }
  Base64Reader in(payload);
  std::size_t headerBudget = std::min<std::size_t>(in.left(), 2);
  const std::size_t before = in.left();
  const std::size_t bodyLength = takeNumber(in, headerBudget);
  if (bodyLength == 0) return LinkProblem::Truncated;
  const std::size_t headerLength = before - in.left();
  // The lengths tell a link cut short from one with bytes too many, before any is expanded.
  if (in.size() < headerLength + bodyLength + 4) return LinkProblem::Truncated;
  if (in.size() > headerLength + bodyLength + 4) return LinkProblem::Damaged;

  const std::size_t outBytes = kindLetter == KindSet ? SetBytes : LevelBytes;
  std::array<std::uint8_t, SetBytes> out;
  const std::span<std::uint8_t> records(out.data(), outBytes);
  if (!expand(in, bodyLength, records)) return LinkProblem::Damaged;
  std::uint32_t check = 0;
  for (int k = 0; k < 4; ++k) check |= std::uint32_t{in.next()} << (8 * k);
  if (!in.endsClean() || check != crc32(records)) return LinkProblem::Damaged;

  kind = kindLetter == KindSet ? LinkKind::Set : LinkKind::Level;
  std::memcpy(kind == LinkKind::Set ? static_cast<void*>(&levels) : static_cast<void*>(&levels[0]),
              out.data(), outBytes);
  return LinkProblem::None;
}

LinkContents readLevelLink(std::string_view text) {
  LinkContents contents;
  contents.problem = readLevelLink(text, contents.kind, contents.levels);
  return contents;
}

const char* linkProblemText(LinkProblem problem) {
  switch (problem) {
    case LinkProblem::None:
      return "";
    case LinkProblem::NotALink:
      return "This is not a level link.";
    case LinkProblem::LaterVersion:
      return "This level link is of a later version of the game.";
    case LinkProblem::Damaged:
      return "This level link is damaged.";
    case LinkProblem::Truncated:
      return "This level link is cut short.";
    case LinkProblem::TooLong:
      return "This level link is too long.";
  }
  return "This is not a level link.";
}

}  // namespace nib
