// SPDX-License-Identifier: GPL-2.0-or-later
// File services over POSIX descriptors.
#include "machine/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/dos_file_shared.h"
#include "machine/runtime_error.h"

namespace nib {

namespace {

using file_system::fail;
using file_system::faultHere;
using file_system::raisePendingError;

ssize_t doPwrite(int fd, const void* in, std::size_t n, std::uint64_t at) {
  if (faultHere(FileCall::Write)) return -1;
  if (const std::size_t limit = file_system::faultWriteLimit(); limit != 0) n = std::min(n, limit);
  return ::pwrite(fd, in, n, static_cast<off_t>(at));
}

int doTruncate(int fd, std::uint64_t size) {
  return faultHere(FileCall::Truncate) ? -1 : ::ftruncate(fd, static_cast<off_t>(size));
}

int doSync(int fd) {
  return faultHere(FileCall::Sync) ? -1 : ::fsync(fd);
}

int doRename(const std::string& from, const std::string& to) {
  return faultHere(FileCall::Rename) ? -1 : ::rename(from.c_str(), to.c_str());
}

int doUnlink(const std::string& name) {
  return faultHere(FileCall::Remove) ? -1 : ::unlink(name.c_str());
}

constexpr const char* NotRegularReason = "not a regular file";

int closeQuietly(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

// Opens without waiting: a FIFO or a device would otherwise block the open (or the first read)
// for ever. Only a regular file is kept, with O_NONBLOCK cleared again; a folder fails with
// EISDIR and anything else as a missing file. Returns -1 with errno set on failure.
int openRegular(const std::string& name, int access) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  int fd;
  do fd = ::open(name.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) errno = ENOENT;  // a socket, or a FIFO without a reader
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return closeQuietly(fd);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return closeQuietly(fd);
  return fd;
}

// What a write that stopped short reports: the disk, the quota or the size limit is full.
[[noreturn]] void failWrite(int error, const std::string& name) {
  if (error == EFBIG) throw RuntimeError(ErrorShortWrite, "write", name, "file too large");
  if (error == ENOSPC || error == EDQUOT) {
    throw RuntimeError(ErrorShortWrite, "write", name, "disk full");
  }
  fail(error, "write", name);
}

// Writes every byte to fd: 0, or the error that stopped it (ENOSPC when the disk took no more).
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* in = bytes.data();
  std::size_t left = bytes.size();
  int error = 0;
  while (left > 0) {
    const ssize_t put = doPwrite(fd, in, left, bytes.size() - left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : ENOSPC;
      break;
    }
    in += put;
    left -= static_cast<std::size_t>(put);
  }
  return error;
}

// Reads the whole of fd from its start into `out`: 0, or the error that stopped it.
int readAll(int fd, std::vector<std::uint8_t>& out) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;  // shorter than it was a moment ago: keep what is there
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return 0;
}

// The size limit stops a write at its offset whatever the file held before, so a file of
// `size` bytes must fit under it before the first byte goes out.
bool fitsSizeLimit(std::uint64_t size) {
  rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return size <= static_cast<std::uint64_t>(limit.rlim_cur);
}

// Advisory, between this program's own runs: released with the descriptor, also when a process
// dies. Returns false with errno set when the lock is not had.
bool lockFile(int fd, int how) {
  int result;
  do result = ::flock(fd, how);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

// A reader waits for a save in place, which holds its file's lock a moment, but not for ever: a
// lock held longer (a stopped process) or no locks at all, and it reads as it finds the file.
constexpr auto LockWaitLimit = std::chrono::seconds(3);

bool lockFileWithin(int fd, int how) {
  const auto until = std::chrono::steady_clock::now() + LockWaitLimit;
  for (;;) {
    if (::flock(fd, how | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return false;
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symlinks at the end of `name` to the file they lead to, which need not exist yet.
// Done once, so every later step works on the same file. Throws ELOOP on a cycle.
std::string followLinks(const std::string& name) {
  std::string path = name;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == 40) fail(ELOOP, "create", name);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) fail(errno, "create", name);
    if (static_cast<std::size_t>(n) == sizeof target) fail(ENAMETOOLONG, "create", name);
    const std::string_view to(target, static_cast<std::size_t>(n));
    path = to.front() == '/' ? std::string(to) : folderOf(path) + "/" + std::string(to);
  }
}

// Temporaries are ".<leaf>.tmp-" and six of these characters, beside the file.
constexpr std::string_view TempDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TempDigitCount = 6;

std::string temporaryPrefix(const std::string& target) {
  return "." + leafOf(target) + ".tmp-";
}

// A fresh name beside the target. Collisions are only retried, never trusted (O_EXCL).
std::string temporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  std::uint64_t v =
      static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(++counter) << 32) ^ attempt;
  v ^= v >> 31;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 27;
  std::string name = folderOf(target) + "/" + temporaryPrefix(target);
  for (std::size_t i = 0; i < TempDigitCount; ++i, v /= TempDigits.size()) {
    name += TempDigits[v % TempDigits.size()];
  }
  return name;
}

// A save holds its temporary locked from its creation to its rename, so a temporary that can be
// locked is one no live process is writing: a save killed part-way left it, and the next save of
// the same file clears it. Only names of exactly this pattern go, so nothing of the user's is
// touched; without locks on the file system none goes.
void removeStaleTemporaries(const std::string& target) {
  const std::string folder = folderOf(target), prefix = temporaryPrefix(target);
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  const int dir = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry.size() != prefix.size() + TempDigitCount || !entry.starts_with(prefix)) continue;
    if (entry.substr(prefix.size()).find_first_not_of(TempDigits) != std::string_view::npos) {
      continue;
    }
    const int fd =
        ::openat(dir, e->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Still the file at that name: the one locked here is the one removed.
    if (lockFile(fd, LOCK_EX | LOCK_NB) && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::fstatat(dir, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      ::unlinkat(dir, e->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(d);
}

// After a rename or a removal, so that what a save reported done survives a power loss. Only an
// I/O error counts: some file systems cannot sync a folder and need not.
int syncFolder(const std::string& path) {
  const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  const int error = doSync(dir) != 0 && errno == EIO ? EIO : 0;
  ::close(dir);
  return error;
}

// A new temporary, locked. Another save's clean-up may take it in the moment between its
// creation and the lock; it is gone then, and another is made.
int createTemporary(const std::string& target, mode_t mode, std::string& tempName) {
  for (unsigned attempt = 0;; ++attempt) {
    tempName = temporaryName(target, attempt);
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return fd;
    if (fd < 0) continue;
    struct stat st;
    if (!lockFile(fd, LOCK_EX) || ::fstat(fd, &st) != 0 || st.st_nlink > 0 || attempt == 100) {
      return fd;
    }
    ::close(fd);
  }
}

using file_system::checksum;
using file_system::KeptHeader;
using file_system::KeptMagic;
using file_system::keptSum;

std::string keptName(const std::string& target) {
  return folderOf(target) + "/." + leafOf(target) + ".kept";
}

// 0 once the copy is on the disk under its name; otherwise the error, and no copy.
int keepOldBytes(const std::string& target, const struct stat& st,
                 std::span<const std::uint8_t> old, std::span<const std::uint8_t> bytes) {
  KeptHeader header{};
  std::memcpy(header.magic, KeptMagic, sizeof header.magic);
  header.device = static_cast<std::uint64_t>(st.st_dev);
  header.inode = static_cast<std::uint64_t>(st.st_ino);
  header.oldSize = old.size();
  header.newSize = bytes.size();
  header.newSum = checksum(bytes);
  header.sum = keptSum(header, old);
  std::vector<std::uint8_t> copy(sizeof header);
  std::memcpy(copy.data(), &header, sizeof header);
  copy.insert(copy.end(), old.begin(), old.end());

  // Whatever is still at the copy's name once a copy there was applied is not this program's
  // to replace.
  struct stat named;
  if (::lstat(keptName(target).c_str(), &named) == 0) return EEXIST;
  removeStaleTemporaries(target);
  std::string tempName;
  const int fd = createTemporary(target, 0600, tempName);
  if (fd < 0) return errno;
  int error = writeAll(fd, copy);
  if (error == 0 && doSync(fd) != 0) error = errno;
  if (error == 0 && doRename(tempName, keptName(target)) != 0) error = errno;
  ::close(fd);
  if (error != 0) {
    ::unlink(tempName.c_str());
    return error;
  }
  if (const int synced = syncFolder(target); synced != 0) {
    ::unlink(keptName(target).c_str());
    return synced;
  }
  return 0;
}

// Puts back what a save in place cut off had overwritten, from its copy, and removes the copy;
// a copy whose save went through is only removed. `fd` is the file, open for writing and under
// its exclusive lock, so that a live save is never undone. One stat when there is no copy. 0, or
// the error that stopped it (the copy then stays for the next try).
int recoverCutOffSave(const std::string& target, int fd) {
  const std::string kept = keptName(target);
  struct stat named;
  if (::lstat(kept.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return 0;
  const int copyFd = ::open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (copyFd < 0) return 0;  // not this user's to read: left for its owner
  std::vector<std::uint8_t> copy;
  int error = readAll(copyFd, copy);
  ::close(copyFd);
  if (error != 0) return error;
  KeptHeader header;
  if (copy.size() < sizeof header) return 0;
  std::memcpy(&header, copy.data(), sizeof header);
  // Not this program's copy: left alone.
  if (std::memcmp(header.magic, KeptMagic, sizeof header.magic) != 0) return 0;
  const auto old = std::span<const std::uint8_t>(copy).subspan(sizeof header);
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  const bool sound = header.oldSize == old.size() && header.sum == keptSum(header, old);
  if (sound && header.device == static_cast<std::uint64_t>(st.st_dev) &&
      header.inode == static_cast<std::uint64_t>(st.st_ino)) {
    std::vector<std::uint8_t> now;
    if ((error = readAll(fd, now)) != 0) return error;
    const bool saved = now.size() == header.newSize && checksum(now) == header.newSum;
    if (!saved && !std::equal(now.begin(), now.end(), old.begin(), old.end())) {
      if ((error = writeAll(fd, old)) != 0) return error;
      if (doTruncate(fd, old.size()) != 0 || doSync(fd) != 0) return errno;
    }
  }
  // Applied, or damaged, or another file's (the name now holds a file of its own).
  if (doUnlink(kept) != 0 && errno != ENOENT) return errno;
  return syncFolder(target);
}

// Room for `more` bytes past `size` without growing the file, so that a save cut off leaves no
// zeros behind the old bytes. Where the file system cannot, the file grows and shrinks again at
// once: then only a check that the disk has the room. 0, or the error.
int reserveSpace(int fd, std::uint64_t size, std::uint64_t more) {
  if (faultHere(FileCall::Reserve)) return errno;
#ifdef __EMSCRIPTEN__
  // The page's file system in memory has no way to reserve without growing.
  errno = EOPNOTSUPP;
#else
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size), static_cast<off_t>(more)) ==
      0) {
    return 0;
  }
#endif
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  const int error = ::posix_fallocate(fd, static_cast<off_t>(size), static_cast<off_t>(more));
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // The old bytes are all still there; only the reserved zeros may stay behind them.
  }
  return error;
}

// What stops a copy of the old bytes without anything being wrong with the save itself.
bool noRoomForCopy(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EACCES ||
         error == EPERM || error == EROFS || error == ENAMETOOLONG || error == EEXIST;
}

// A multiply-linked file is one file under several names: replacing one name would split it,
// so its bytes are written in place, under a lock so that two saves cannot mix theirs. Nothing
// goes out before the size limit and the disk are known to take the whole file; a write that
// fails all the same puts the old bytes back, and a copy of them beside the file puts them back
// after a kill. Where the folder has no room or no right for the copy, the save goes on without.
void writeInPlace(const std::string& target, const std::string& name,
                  std::span<const std::uint8_t> bytes) {
  // A file this user may write but not read is written as before, without the bytes to put back.
  bool canRestore = true;
  int fd = openRegular(target, O_RDWR);
  if (fd < 0 && errno == EACCES) {
    canRestore = false;
    fd = openRegular(target, O_WRONLY);
  }
  if (fd < 0) fail(errno, "open", name);
  auto abandon = [&](int error) {
    ::close(fd);
    failWrite(error, name);
  };
  if (!lockFile(fd, LOCK_EX)) {
    // No locks on this file system: written unguarded, as any other program would.
  }
  std::vector<std::uint8_t> old;
  if (canRestore) {
    if (const int error = recoverCutOffSave(target, fd); error != 0) abandon(error);
    if (const int error = readAll(fd, old); error != 0) {
      ::close(fd);
      fail(error, "read", name);
    }
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) abandon(errno);
  const auto oldSize = static_cast<std::uint64_t>(st.st_size);
  if (!fitsSizeLimit(bytes.size())) abandon(EFBIG);
  if (bytes.size() > oldSize) {
    const int error = reserveSpace(fd, oldSize, bytes.size() - oldSize);
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
      if (::ftruncate(fd, static_cast<off_t>(oldSize)) != 0) {
        // Lets go of what was reserved; the old bytes are all still there.
      }
      abandon(error);
    }
  }
  bool kept = false;
  // A copy past the size limit would only fail, or end a program that has not ignored the signal.
  if (canRestore && fitsSizeLimit(old.size() + sizeof(KeptHeader))) {
    const int error = keepOldBytes(target, st, old, bytes);
    if (error != 0 && !noRoomForCopy(error)) abandon(error);
    kept = error == 0;
  }
  auto dropCopy = [&] {
    if (kept && doUnlink(keptName(target)) == 0 && syncFolder(target) == 0) {
      // The next read would only have removed it.
    }
  };
  // All the old bytes go back: a truncate to a shorter file may already have let go of their
  // tail, and extending the file again would leave zeros there. Put back, the copy goes; not put
  // back, it stays for the next read or save.
  auto restoreAndAbandon = [&](int error) {
    if (canRestore && writeAll(fd, old) == 0 && doTruncate(fd, old.size()) == 0 &&
        doSync(fd) == 0) {
      dropCopy();
    }
    abandon(error);
  };
  if (const int error = writeAll(fd, bytes); error != 0) restoreAndAbandon(error);
  if (doTruncate(fd, bytes.size()) != 0) restoreAndAbandon(errno);
  if (doSync(fd) != 0) restoreAndAbandon(errno);
  dropCopy();
  if (::close(fd) != 0) fail(errno, "close", name);
}

// A save in place cut off left its copy: put back before a read, under the file's exclusive
// lock. Without the right to write the file, or without locks, the file is read as it is.
void recoverBeforeReading(const std::string& name) {
  if (name.empty()) return;
  std::string target;
  try {
    target = followLinks(name);
  } catch (const RuntimeError&) {
    return;
  }
  struct stat named;
  if (::lstat(keptName(target).c_str(), &named) != 0) return;
  const int fd = openRegular(target, O_RDWR);
  if (fd < 0) return;
  if (lockFileWithin(fd, LOCK_EX) && recoverCutOffSave(target, fd) != 0) {
    // Left for the next try; this read sees the file as it is.
  }
  ::close(fd);
}

}  // namespace

// A bare name missing here is read from the installed data folder, if one was given.
static int openForReading(const std::string& name) {
  int fd = openRegular(name, O_RDONLY);
  if (fd >= 0 || errno != ENOENT) return fd;
  const char* folder = std::getenv(file_system::DataFolderVariable);
  const std::string installed = file_system::installedDataPath(folder ? folder : "", name);
  if (installed.empty()) return fd;
  fd = openRegular(installed, O_RDONLY);
  if (fd < 0) errno = ENOENT;  // the error is the name's own, missing here
  return fd;
}

bool canOpenForReading(const std::string& name) {
  int fd = openForReading(name);
  return fd >= 0 && ::close(fd) == 0;
}

InputFile::InputFile(std::string name) : name_(std::move(name)) {
  raisePendingError();
  recoverBeforeReading(name_);
  fd_ = openForReading(name_);
  if (fd_ < 0) fail(errno, "open", name_);
  // Held to the close, so that a save in place by another program is seen whole or not at all.
  lockFileWithin(fd_, LOCK_SH);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void InputFile::read(void* dst, std::size_t n) {
  if (fd_ < 0) fail(EBADF, "read", name_);
  auto* out = static_cast<std::uint8_t*>(dst);
  while (n > 0) {
    ssize_t got = ::read(fd_, out, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno, "read", name_);
    }
    if (got == 0) throw RuntimeError(ErrorShortRead, "read", name_, "file ends early");
    out += got;
    n -= static_cast<std::size_t>(got);
  }
}

std::uint64_t InputFile::size() {
  struct stat st;
  if (fd_ < 0) fail(EBADF, "size", name_);
  if (::fstat(fd_, &st) != 0) fail(errno, "size", name_);
  return static_cast<std::uint64_t>(st.st_size);
}

void InputFile::seek(std::uint64_t offset) {
  if (fd_ < 0) fail(EBADF, "seek", name_);
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) fail(errno, "seek", name_);
}

void InputFile::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;  // released by the system even when close reports an error
  if (::close(fd) != 0) fail(errno, "close", name_);
}

namespace {

// The real path of `path`, or of its folder with its leaf when it does not exist; empty when
// neither resolves.
std::string realPathOf(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) != nullptr) return real;
  if (::realpath(folderOf(path).c_str(), real) == nullptr) return {};
  const std::string folder = real;
  return (folder == "/" ? "" : folder) + "/" + leafOf(path);
}

// True when `target` is one of the installed folders named in NIBBLOT2_INSTALLED or lies below
// one, compared by real paths.
bool isInstalled(const std::string& target) {
  const char* list = std::getenv("NIBBLOT2_INSTALLED");
  if (list == nullptr || *list == '\0') return false;
  const std::string real = realPathOf(target);
  if (real.empty()) return false;
  const std::string_view folders = list;
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string entry(folders.substr(start, end - start));
    start = end + 1;
    char resolved[PATH_MAX];
    if (entry.empty() || entry.front() != '/' || ::realpath(entry.c_str(), resolved) == nullptr) {
      continue;
    }
    const std::string folder = resolved;
    if (folder == "/" || real == folder || real.starts_with(folder + "/")) return true;
  }
  return false;
}

// A symlink at `name` that leads into the installed data: saved as the player's own file in
// the link's place, never through it.
bool linksIntoInstalled(const std::string& name, const std::string& target) {
  return target != name && isInstalled(target);
}

// A missing file is made, unless `mustExist`: then that fails as a missing file's open does.
void replaceFile(const std::string& name, std::span<const std::uint8_t> bytes, bool mustExist) {
  if (name.empty()) fail(ENOENT, mustExist ? "open" : "create", name);
  const std::string followed = followLinks(name);
  // The link is replaced by a new file of the player's, as if none had been there.
  const bool ownCopy = linksIntoInstalled(name, followed);
  const std::string target = ownCopy ? name : followed;

  struct stat old;
  const bool exists = !ownCopy && ::stat(target.c_str(), &old) == 0;
  if (!exists && !ownCopy && (errno != ENOENT || mustExist)) {
    fail(errno, mustExist ? "open" : "create", name);
  }
  if (exists) {
    if (S_ISDIR(old.st_mode)) fail(EISDIR, "create", name);
    if (!S_ISREG(old.st_mode)) throw RuntimeError(EINVAL, "create", name, NotRegularReason);
    // As creating over a read-only file fails: root too is held back by a file nobody may write.
    if ((old.st_mode & 0222) == 0) fail(EACCES, "create", name);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) fail(errno, "create", name);
    if (old.st_nlink > 1) {
      writeInPlace(target, name, bytes);
      return;
    }
  }

  removeStaleTemporaries(target);
  std::string tempName;
  // An existing file's bytes are never readable to more people than before, even for a moment.
  int fd = createTemporary(target, exists ? 0600 : 0666, tempName);
  if (fd < 0) fail(errno, "create", name);

  auto abandon = [&](int error, const char* operation) {
    if (fd >= 0) ::close(fd);
    doUnlink(tempName);
    if (std::string_view(operation) == "write") failWrite(error, name);
    fail(error, operation, name);
  };

  if (const int error = writeAll(fd, bytes); error != 0) abandon(error, "write");
  if (exists) {
    // Owner and group as far as this user may give them, then the mode: after the write and the
    // change of owner, since both clear the set-id bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not this user's to give: the new file stays this user's, as any new file would.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) abandon(errno, "create");
  }
  // Data the disk could not take may only show up here.
  if (doSync(fd) != 0) abandon(errno, "write");
  // Closed only after the rename: the lock tells other saves that the temporary is in use.
  if (doRename(tempName, target) != 0) abandon(errno, "rename");
  if (::close(fd) != 0) {
    // The bytes are on the disk under the file's name already (the sync said so).
  }
  if (const int error = syncFolder(target); error != 0) fail(error, "write", name);
}

}  // namespace

void writeFileAtomically(const std::string& name, std::span<const std::uint8_t> bytes) {
  raisePendingError();
  replaceFile(name, bytes, false);
}

void overwriteFileStart(const std::string& name, std::span<const std::uint8_t> bytes) {
  raisePendingError();
  recoverBeforeReading(name);
  // The installed file behind a link is only read: the player's own copy takes the link's place.
  bool ownCopy = false;
  try {
    ownCopy = !name.empty() && linksIntoInstalled(name, followLinks(name));
  } catch (const RuntimeError&) {
    // A cycle of links: the open below reports it.
  }
  const int fd = openRegular(name, ownCopy ? O_RDONLY : O_RDWR);
  if (fd < 0) fail(errno, "open", name);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    closeQuietly(fd);
    fail(errno, "open", name);
  }
  // As for a save: root too is held back by a file nobody may write.
  if (!ownCopy && (st.st_mode & 0222) == 0) {
    ::close(fd);
    fail(EACCES, "open", name);
  }
  std::vector<std::uint8_t> whole;
  lockFileWithin(fd, LOCK_SH);
  if (const int error = readAll(fd, whole); error != 0) {
    ::close(fd);
    fail(error, "read", name);
  }
  ::close(fd);
  // Saved as a whole, as a level is, so that a failed write leaves the file as it was.
  if (whole.size() < bytes.size()) whole.resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), whole.begin());
  replaceFile(name, whole, true);
}

void ignoreFileSizeSignal() {
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace file_system {

void stopProcessNow() {
  ::kill(::getpid(), SIGKILL);
  std::abort();  // never reached: the kill cannot be caught
}

}  // namespace file_system

}  // namespace nib
