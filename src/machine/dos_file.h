// SPDX-License-Identifier: GPL-2.0-or-later
// Checked file services: the only place that opens files. A failure throws RuntimeError with the
// system's error code (100 for a short read, 101 for a short write).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "machine/runtime_error.h"

namespace nib {

// Only regular files are data files. Anything else at a name (a folder, a FIFO, a socket, a
// device) is opened without waiting, if at all, and counts as missing: a folder fails with
// EISDIR, the others with ENOENT.

// True when the file opens read-only and closes again. Errors are swallowed; directories,
// non-regular files and empty names count as missing.
bool canOpenForReading(const std::string& name);

// A file opened read-only, read from the start in one pass. It holds the file's shared lock to
// its close, waiting a few seconds at most for a save in place under way; a save in place that
// was cut off is put back first, where this user may write the file.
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

// Saves `bytes` as the file `name`, so that a failed save leaves the old file as it was and no
// temporary behind. A symlink is followed (once) and its target saved; the link stays. A new
// file gets the mode any new file gets; an existing one keeps its mode, and its owner and group
// where this user may set them. The bytes go to a hidden temporary beside the file, are synced,
// and the temporary is renamed over it, locked until then; stale temporaries of the same name
// (those no live save holds) are removed first. A file with several hard links is written in
// place instead, so the links stay one file: under a lock, only once the size limit and the disk
// take all of it, and a write that fails all the same puts the old bytes back.
// A copy of the old bytes beside it (".<leaf>.kept") lets the next save or read of the name put
// them back after a kill. A read takes the file's shared lock, so it never sees half a save.
// The environment variable NIBBLOT2_INSTALLED, set by the installed launcher, is a colon-
// separated list of absolute folders (the installed data and documentation): a symlink whose
// final target is one of them or lies below one (by real paths) is not followed; the save
// replaces the link itself with a new file of this user's. Without it, links are followed.
// Refused before anything is written: a file this user may not write, or one without any
// write bit (even for root), with EACCES; a folder (EISDIR) or other non-regular file.
// Errors name `name`; a write past the file size limit gives 101 "file too large".
void writeFileAtomically(const std::string& name, std::span<const std::uint8_t> bytes);

// Writes `bytes` over the start of the existing regular file `name`; what lies beyond stays. The
// file is saved whole as writeFileAtomically saves it, so a failed write leaves it as it was. A
// missing, non-regular or write-protected file fails at the open (without any write bit, for
// root too); nothing is created. Through a link into the installed data (see above) the
// installed file is only read, and the whole saved as this user's own file in the link's place.
void overwriteFileStart(const std::string& name, std::span<const std::uint8_t> bytes);

// A file operation whose failure the program does not check at once keeps its error here; the
// next checked operation (opening a file to read, a save) throws it before doing anything else,
// so the program stops at that point with the first error's report.
void keepErrorPending(const RuntimeError& error);
void resetPendingError();

// A write past the file size limit then fails with EFBIG instead of ending the program.
void ignoreFileSizeSignal();

// For tests: the calls that change a file (a write, a truncate, a sync, a reserve of space, a
// rename, a removal), counted by kind, and one of them made to fail or to stop the process.
enum class FileCall { Any, Write, Truncate, Sync, Reserve, Rename, Remove };  // Remove stays last
struct FileFault {
  FileCall call = FileCall::Any;
  int nth = 0;                 // the nth call of that kind fails, counting from 1; 0: none
  int error = 0;               // with this errno; 0: the process kills itself there instead
  std::size_t writeLimit = 0;  // not 0: a write takes at most this many bytes
};
// Arms the fault and starts the counts again.
void armFileFault(const FileFault& fault);
int fileCallCount(FileCall call);
void resetFileFaults();

}  // namespace nib
