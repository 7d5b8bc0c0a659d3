// Checked file services: the only place that opens files. A failure throws RuntimeError with the
// system's error code (100 for a short read, 101 for a short write).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace nib {

// True when the file opens read-only and closes again. Errors are swallowed; directories and
// empty names count as missing.
bool canOpenForReading(const std::string& name);

// A file opened read-only, read from the start in one pass.
class InputFile {
 public:
  explicit InputFile(std::string name);  // throws on failure ("open")
  ~InputFile();                          // closes quietly if still open
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Exactly n bytes or a throw: 100 when the file ends first, the system's code on an I/O error.
  void read(void* dst, std::size_t n);
  std::uint64_t size();
  // The next read starts at `offset` from the start of the file.
  void seek(std::uint64_t offset);
  void close();
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
};

// Replaces the file `name` with `bytes`: written to a new file in the same directory, synced,
// then renamed over the target, so a failed save leaves the old file as it was. A symlink at
// `name` is replaced, not written through. Errors name the target; no temporary is left behind.
void writeFileAtomically(const std::string& name, std::span<const std::uint8_t> bytes);

// Writes `bytes` over the start of the existing file `name`, opened read-write; what lies beyond
// stays. A missing or write-protected file fails at the open; nothing is created.
void overwriteFileStart(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace nib
