// SPDX-License-Identifier: GPL-2.0-or-later
// The recorded-run file: one encoder for the writer and encodeSession, one careful reader.
#include "machine/session_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "machine/dos_file.h"
#include "machine/runtime_error.h"

namespace nib {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A new run opens with these eight bytes, and parseHeader checks them before it trusts any length
// or count that follows.
constexpr std::array<std::uint8_t, 8> Magic = {'N', 'I', 'B', '2', 'R', 'U', 'N', 0x1A};
// parseHeader calls a higher number a newer format and any other mismatch damage. While this is 1
// that mismatch can only be 0; raising it would make the same check, and its wording, catch older
// formats too.
constexpr std::uint8_t FormatVersion = 1;
// These three limits bind the encoder and the reader alike. Each length and the file count is
// stored in a single byte, so none of them may go past 255.
constexpr std::size_t MaxProgramName = 32;
constexpr std::size_t MaxFileName = 12;
constexpr std::size_t MaxFiles = 64;
constexpr std::uint8_t FlagNumLock = 1, FlagCapsLock = 2, FlagAudio = 4;
// Three bits give room for kinds 0 to 7 beneath the time difference. The shift leaves 61 bits for
// that difference, so MaxSessionTime has to stay below 2^61.
constexpr int KindBits = 3;
constexpr std::uint64_t MaxExitCode = 255;

// Printable ASCII only. Bytes from 0x80 up fail whether char is signed (they are negative) or
// unsigned (they exceed 0x7E).
bool validProgramName(std::string_view name) {
  return !name.empty() && name.size() <= MaxProgramName &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The characters a DOS file name may hold. Lower case too: the editor's font is "dos.fnt", and
// the programs open each file by its exact name.
bool validFileName(std::string_view name) {
  // Slash, backslash, colon and space are not in the set, so a name with a drive or directory in
  // front is refused.
  constexpr std::string_view Others = "._-~!#$%&'()@^{}";
  return !name.empty() && name.size() <= MaxFileName &&
         std::all_of(name.begin(), name.end(), [&](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  Others.find(c) != std::string_view::npos;
         });
}

// Both encodeEvent and parseEvent ask here, so a new SessionRead value has to be added or it can
// be neither written nor read back.
bool validRead(std::uint8_t what) {
  return what == static_cast<std::uint8_t>(SessionRead::TimeOfDay) ||
         what == static_cast<std::uint8_t>(SessionRead::FreeMemory);
}

// Seven bits to a byte, lowest first, with the top bit set on all but the last. 300 becomes AC 02:
// the low seven bits 2C with the top bit added, then 300 >> 7 = 2. Zero still takes one byte.
void putVarint(Bytes& out, std::uint64_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<std::uint8_t>(v | 0x80));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Shifting the value out, lowest byte first, makes the file the same whatever the host's byte
// order.
void putLittle(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putName(Bytes& out, const std::string& name) {
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

// Values the reader would refuse throw std::logic_error, not SessionError: they are a mistake in
// the calling program, not trouble with a file.
void encodeHeader(Bytes& out, const SessionHeader& header) {
  if (!validProgramName(header.program) || header.files.size() > MaxFiles) {
    throw std::logic_error("a recorded run cannot hold this program name or file list");
  }
  out.insert(out.end(), Magic.begin(), Magic.end());
  out.push_back(FormatVersion);
  putName(out, header.program);
  out.push_back(static_cast<std::uint8_t>((header.numLock ? FlagNumLock : 0) |
                                          (header.capsLock ? FlagCapsLock : 0) |
                                          (header.audio ? FlagAudio : 0)));
  out.push_back(static_cast<std::uint8_t>(header.files.size()));
  for (const SessionFileHash& file : header.files) {
    if (!validFileName(file.name)) {
      throw std::logic_error("a recorded run cannot hold the file name '" + file.name + "'");
    }
    putName(out, file.name);
    out.push_back(file.present ? 1 : 0);
    putVarint(out, file.size);
    putLittle(out, file.hash, 8);
  }
}

// Appends `event`, `previous` being the time of the one before it (0 for the first).
void encodeEvent(Bytes& out, const SessionEvent& event, std::uint64_t previous) {
  using Kind = SessionEvent::Kind;
  // Equal times are allowed. Refusing a step backwards also keeps the unsigned subtraction below
  // from wrapping to a huge difference.
  if (event.time < previous || event.time > MaxSessionTime) {
    throw std::logic_error("a recorded event's time goes back or past the limit");
  }
  // The range test relies on End being the last kind in the enum. All checks come before the first
  // byte is appended, so a refused event leaves `out` as it was.
  if (event.kind > Kind::End || (event.kind == Kind::Read && !validRead(event.byte)) ||
      (event.kind == Kind::End && event.value > MaxExitCode)) {
    throw std::logic_error("a recorded run cannot hold this event");
  }
  // Time difference and kind share one number. An event 100 microseconds after the last, of a kind
  // numbered 2, gives 100 << 3 | 2 = 802, stored as A2 06.
  putVarint(out, (event.time - previous) << KindBits | static_cast<std::uint64_t>(event.kind));
  switch (event.kind) {
    case Kind::Key:
      out.push_back(event.byte);
      break;
    case Kind::Quit:
      break;
    case Kind::Read:
      out.push_back(event.byte);
      putVarint(out, event.value);
      break;
    case Kind::Check:
      // Only the low 32 bits of a check's hash are kept, so a value read back can be compared with
      // those bits alone.
      putLittle(out, event.value & 0xFFFFFFFFu, 4);
      break;
    case Kind::End:
      putVarint(out, event.value);
      putLittle(out, event.hash, 8);
      break;
  }
}

// Reads the bytes of a run front to back; every failure names the file.
class Reader {
 public:
  // Both the bytes and the name are borrowed, so they must outlive the Reader.
  Reader(std::span<const std::uint8_t> bytes, const std::string& name)
      : bytes_(bytes), name_(name) {}

  [[noreturn]] void fail(const std::string& why) const { throw SessionError(name_ + ": " + why); }
  [[noreturn]] void damaged(const std::string& what) const { fail("is damaged (" + what + ")"); }

  bool atEnd() const { return at_ == bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }

  std::uint8_t u8() {
    if (atEnd()) fail("is cut off");
    return bytes_[at_++];
  }
  // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by 32
  // or more.
  std::uint64_t little(int count) {
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) v |= std::uint64_t{u8()} << (8 * i);
    return v;
  }
  // Undoes putVarint: AC 02 gives 0x2C + (2 << 7) = 300. Nine bytes carry 63 bits, and a tenth
  // that still has its top bit set falls out of the loop as damage.
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int i = 0; i < 10; ++i) {
      const std::uint8_t b = u8();
      // The tenth byte holds bit 63 alone.
      if (i == 9 && (b & 0x7F) > 1) damaged("a number past 64 bits");
      v |= std::uint64_t{b & 0x7Fu} << (7 * i);
      if ((b & 0x80) == 0) return v;
    }
    damaged("a number longer than 10 bytes");
  }
  // The characters are copied straight from the span, not through u8(), so the length must be
  // checked against left() first.
  std::string name(std::size_t longest, bool (*valid)(std::string_view), const char* what) {
    const std::size_t length = u8();
    if (length == 0 || length > longest) damaged(what);
    if (length > left()) fail("is cut off");
    std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    if (!valid(text)) damaged(what);
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::string& name_;
  std::size_t at_ = 0;
};

SessionHeader parseHeader(Reader& in, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) in.fail("is empty");
  // Only the bytes present are compared. A file holding just the first three magic bytes passes
  // here and is then reported as cut off by the loop below, not as some other kind of file.
  const std::size_t compared = std::min(bytes.size(), Magic.size());
  if (!std::equal(Magic.begin(), Magic.begin() + static_cast<std::ptrdiff_t>(compared),
                  bytes.begin())) {
    in.fail("is not a recorded run (wrong header)");
  }
  for (std::size_t i = 0; i < Magic.size(); ++i) in.u8();
  const std::uint8_t version = in.u8();
  if (version > FormatVersion) {
    in.fail("was recorded by a newer version (format " + std::to_string(version) +
            "); this one reads format " + std::to_string(FormatVersion));
  }
  if (version != FormatVersion) in.damaged("format 0 was never written");

  SessionHeader header;
  header.program = in.name(MaxProgramName, validProgramName, "a bad program name");
  const std::uint8_t flags = in.u8();
  // An unknown bit is refused, not ignored, so a new flag makes files that readers of this format
  // reject.
  if ((flags & ~(FlagNumLock | FlagCapsLock | FlagAudio)) != 0) in.damaged("unknown flags");
  header.numLock = (flags & FlagNumLock) != 0;
  header.capsLock = (flags & FlagCapsLock) != 0;
  header.audio = (flags & FlagAudio) != 0;
  const std::size_t count = in.u8();
  // The message spells the limit out, so it has to change together with MaxFiles.
  if (count > MaxFiles) in.damaged("more than 64 data files");
  for (std::size_t i = 0; i < count; ++i) {
    SessionFileHash file;
    file.name = in.name(MaxFileName, validFileName, "a bad data file name");
    const std::uint8_t present = in.u8();
    if (present > 1) in.damaged("a data file neither present nor absent");
    file.present = present == 1;
    file.size = in.varint();
    file.hash = in.little(8);
    header.files.push_back(std::move(file));
  }
  return header;
}

// Splits the leading number as encodeEvent joined it: 802 & 7 = 2 is the kind and 802 >> 3 = 100
// the time difference.
SessionEvent parseEvent(Reader& in, std::uint64_t previous) {
  using Kind = SessionEvent::Kind;
  const std::uint64_t lead = in.varint();
  const std::uint64_t kind = lead & ((1u << KindBits) - 1);
  const std::uint64_t delta = lead >> KindBits;
  if (kind > static_cast<std::uint64_t>(Kind::End)) {
    in.damaged("an event of unknown kind " + std::to_string(kind));
  }
  // Compared by subtraction, so a huge difference cannot overflow a sum. `previous` starts at 0
  // and has passed this same test, so it is never above the limit.
  if (delta > MaxSessionTime - previous) in.damaged("a time past the limit");
  SessionEvent event;
  event.kind = static_cast<Kind>(kind);
  event.time = previous + delta;
  switch (event.kind) {
    case Kind::Key:
      event.byte = in.u8();
      break;
    case Kind::Quit:
      break;
    case Kind::Read:
      event.byte = in.u8();
      if (!validRead(event.byte)) {
        in.damaged("a read of unknown kind " + std::to_string(event.byte));
      }
      event.value = in.varint();
      break;
    case Kind::Check:
      event.value = in.little(4);
      break;
    case Kind::End:
      event.value = in.varint();
      if (event.value > MaxExitCode) in.damaged("an exit code over 255");
      event.hash = in.little(8);
      break;
  }
  return event;
}

constexpr std::uint64_t FnvOffset = 14695981039346656037u;

// FNV-1a: exclusive-or first, then multiply. The running hash goes in and comes out, so data fed
// in pieces gives the same result as in one go. Changing the order or the constants would make the
// hashes in existing recordings stop matching.
std::uint64_t fnvAdd(std::uint64_t hash, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211u;
  return hash;
}

[[noreturn]] void failWrite(const std::string& path, int error) {
  throw SessionError(path + ": cannot be written: " + std::strerror(error));
}

}  // namespace

SessionWriter::SessionWriter(const std::string& path, const SessionHeader& header) : path_(path) {
  // Encoding comes before opening, because "wb" empties an existing file: a header that cannot be
  // encoded throws while that file is still untouched. The header then waits in pending_ for the
  // first flush.
  encodeHeader(pending_, header);
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw SessionError(path + ": cannot be created: " + std::strerror(errno));
}

SessionWriter::~SessionWriter() {
  if (file_ == nullptr) return;
  try {
    flush();
  } catch (const SessionError&) {
    // Nothing to tell at this point: what was flushed before stays readable.
  }
  // A failed flush has already closed the file and set the pointer to null, hence the second test.
  if (file_ != nullptr) std::fclose(file_);
}

// Key, Quit and Read events stay in memory until the next Check or End, so a process that is
// killed loses what came after the last one. lastTime_ moves only once the event has been encoded.
void SessionWriter::add(const SessionEvent& event) {
  if (file_ == nullptr) throw SessionError(path_ + ": cannot be written after a failed write");
  encodeEvent(pending_, event, lastTime_);
  lastTime_ = event.time;
  if (event.kind == SessionEvent::Kind::Check || event.kind == SessionEvent::Kind::End) flush();
}

void SessionWriter::flush() {
  // Cleared so that an error left by some earlier call is not reported as the reason for this one.
  errno = 0;
  const bool written = std::fwrite(pending_.data(), 1, pending_.size(), file_) == pending_.size() &&
                       std::fflush(file_) == 0;
  pending_.clear();
  if (written) return;
  // A partial write may have left half an event: nothing more may follow it.
  const int error = errno != 0 ? errno : EIO;
  // fclose may change errno, so the error was saved first. The null pointer then makes add()
  // refuse further events and the destructor do nothing.
  std::fclose(file_);
  file_ = nullptr;
  failWrite(path_, error);
}

std::vector<std::uint8_t> encodeSession(const Session& session) {
  Bytes out;
  encodeHeader(out, session.header);
  std::uint64_t previous = 0;
  for (const SessionEvent& event : session.events) {
    encodeEvent(out, event, previous);
    previous = event.time;
  }
  return out;
}

// A run that stops cleanly between two events is accepted with `complete` left as it was; one that
// stops inside an event throws.
Session parseSession(std::span<const std::uint8_t> bytes, const std::string& name) {
  Reader in(bytes, name);
  if (bytes.size() > MaxSessionFileBytes) in.fail("is too large for a recorded run");
  Session session;
  session.header = parseHeader(in, bytes);
  std::uint64_t previous = 0;
  while (!in.atEnd()) {
    session.events.push_back(parseEvent(in, previous));
    previous = session.events.back().time;
    if (session.events.back().kind == SessionEvent::Kind::End) {
      if (!in.atEnd()) in.fail("has bytes after its end");
      session.complete = true;
    }
  }
  return session;
}

Session readSession(const std::string& path) {
  Bytes bytes;
  try {
    InputFile file(path);
    const std::uint64_t size = file.size();
    // Checked before the resize, so an oversized file is refused without allocating memory for it.
    if (size > MaxSessionFileBytes) {
      throw SessionError(path + ": is too large for a recorded run");
    }
    bytes.resize(static_cast<std::size_t>(size));
    file.read(bytes.data(), bytes.size());
    file.close();
  } catch (const RuntimeError& e) {
    if (e.file != path) throw;  // another file's error, kept pending for the program
    throw SessionError(path + ": cannot be read: " + e.reason);
  }
  return parseSession(bytes, path);
}

std::uint64_t sessionHash(std::span<const std::uint8_t> bytes) {
  return fnvAdd(FnvOffset, bytes);
}

// Gives one entry per name, in the order given, which dataSetDifference depends on. A file that
// cannot be opened keeps its entry without being marked present; an empty one is present with
// FnvOffset as its hash.
std::vector<SessionFileHash> hashDataFiles(const std::vector<std::string>& names) {
  std::vector<SessionFileHash> files;
  Bytes chunk(64 * 1024);
  for (const std::string& name : names) {
    SessionFileHash& file = files.emplace_back();
    file.name = name;
    if (!canOpenForReading(name)) continue;
    InputFile in(name);
    file.present = true;
    file.size = in.size();
    std::uint64_t hash = FnvOffset;
    // A file of 150,000 bytes is read as 65,536, 65,536 and 18,928, so memory use does not grow
    // with file size.
    for (std::uint64_t left = file.size; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      in.read(chunk.data(), n);
      hash = fnvAdd(hash, std::span(chunk).first(n));
      left -= n;
    }
    in.close();
    file.hash = hash;
  }
  return files;
}

// Compares position by position and returns the first difference, or an empty string when there is
// none. The same files in another order therefore count as different.
std::string dataSetDifference(const std::vector<SessionFileHash>& recorded,
                              const std::vector<SessionFileHash>& now) {
  for (std::size_t i = 0; i < std::max(recorded.size(), now.size()); ++i) {
    // Both length tests must come before the indexing below, as the lists may differ in length.
    if (i >= now.size())
      return "the run lists " + recorded[i].name + ", which this program does not";
    if (i >= recorded.size())
      return "this program lists " + now[i].name + ", which the run does not";
    const SessionFileHash& was = recorded[i];
    const SessionFileHash& is = now[i];
    if (was.name != is.name) {
      return "the run lists " + was.name + " where this program lists " + is.name;
    }
    if (was.present && !is.present) return was.name + " is missing (the run was recorded with it)";
    if (!was.present && is.present) return is.name + " is here but the run was recorded without it";
    // Size and hash count only for a file present on both sides; two absent entries match whatever
    // they hold.
    if (was.present && (was.size != is.size || was.hash != is.hash)) {
      return was.name + " differs from the one the run was recorded with";
    }
  }
  return {};
}

}  // namespace nib
