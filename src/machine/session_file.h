// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded run: who ran, on what data, and every input with the machine time it was handed to
// the program. Replayed, it gives the same frames, ticks, sound and saves. The bytes are laid out
// in docs/replay-format.md; a file from outside is read as carefully as any data file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace nib {

// A data file as it was when the run began.
struct SessionFileHash {
  std::string name;  // as the program opens it, e.g. "WORLD1.COL"
  bool present = false;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;  // FNV-1a 64 of the bytes (0 when absent)

  friend bool operator==(const SessionFileHash&, const SessionFileHash&) = default;
};

struct SessionHeader {
  std::string program;                 // "nibblotgame" or "leveledit"
  std::vector<SessionFileHash> files;  // the data set, in the order the program lists it
  bool numLock = false, capsLock = false;
  bool audio = true;  // the machine had a sound output (the programs probe for it)

  friend bool operator==(const SessionHeader&, const SessionHeader&) = default;
};

// What the program read from the host, kept so that a replay reads the same.
enum class SessionRead : std::uint8_t { TimeOfDay = 1, FreeMemory = 2 };

// One event of a run. Times are the machine's clock in microseconds and never go back.
struct SessionEvent {
  enum class Kind : std::uint8_t { Key, Quit, Read, Check, End };
  Kind kind = Kind::Key;
  std::uint64_t time = 0;
  std::uint8_t byte = 0;    // Key: the scan-code byte; Read: a SessionRead
  std::uint64_t value = 0;  // Read: what was read; Check: the display's hash, low 32 bits;
                            // End: the exit code
  std::uint64_t hash = 0;   // End: the final display's hash

  friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

struct Session {
  SessionHeader header;
  std::vector<SessionEvent> events;
  bool complete = false;  // ends with its End event (a run killed before its end has none)

  friend bool operator==(const Session&, const Session&) = default;
};

// A recorded run that cannot be written or read; what() names the file and says why.
class SessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest file accepted as a recorded run.
inline constexpr std::size_t MaxSessionFileBytes = 16u << 20;
// The latest time an event may have, in microseconds (about 285 years): a double holds it exactly.
inline constexpr std::uint64_t MaxSessionTime = std::uint64_t{1} << 53;

// Writes a run as it happens: the header at once, events as they come, flushed at each Check
// and at the End, so that a run cut off keeps all but its last second.
class SessionWriter {
 public:
  // Creates (or replaces) `path`; throws SessionError when it cannot.
  SessionWriter(const std::string& path, const SessionHeader& header);
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  // Throws SessionError when the file cannot take it; after that the file is closed and every
  // later add throws too. An event the format cannot hold (a time going back or past
  // MaxSessionTime, an exit code over 255, a Read of no SessionRead) throws std::logic_error.
  void add(const SessionEvent& event);
  const std::string& path() const { return path_; }

 private:
  void flush();
  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> pending_;
  std::uint64_t lastTime_ = 0;
};

// The bytes of a whole run, as SessionWriter writes them (std::logic_error as add() throws it,
// and for a header the format cannot hold).
std::vector<std::uint8_t> encodeSession(const Session& session);
// Reads the bytes of a run; `name` is what messages call the file. Throws SessionError.
Session parseSession(std::span<const std::uint8_t> bytes, const std::string& name);
// Reads a run from a file. Throws SessionError.
Session readSession(const std::string& path);

// FNV-1a 64 of a file's bytes, as the header keeps them.
std::uint64_t sessionHash(std::span<const std::uint8_t> bytes);
// The data files named, as they are in the current folder now: one that does not open as a data
// file (see canOpenForReading) is absent. A file that opens but then fails to read throws the
// RuntimeError of InputFile.
std::vector<SessionFileHash> hashDataFiles(const std::vector<std::string>& names);
// Empty when `now` matches what the run began with; otherwise a sentence naming the first file
// that differs (or is missing, or is there but was not).
std::string dataSetDifference(const std::vector<SessionFileHash>& recorded,
                              const std::vector<SessionFileHash>& now);

}  // namespace nib
