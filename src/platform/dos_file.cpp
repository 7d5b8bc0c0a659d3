// File services over POSIX descriptors.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/runtime_error.h"

namespace nib {

namespace {

[[noreturn]] void fail(int code, const char* operation, const std::string& file) {
  throw RuntimeError(code, operation, file, std::strerror(code));
}

// Opens read-only; a directory opens on this system but not as a data file, so it fails like
// a missing file did on the original platform. Returns -1 with errno set on failure.
int openForReading(const std::string& name) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  int fd;
  do fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

// A short write: the disk or the file size limit is full.
bool isNoRoom(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Writes every byte to fd: 0, or the error that stopped it (ENOSPC when the disk took no more).
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* in = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t put = ::write(fd, in, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    in += put;
    left -= static_cast<std::size_t>(put);
  }
  return 0;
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
  static constexpr char Digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = target + ".tmp-";
  for (int i = 0; i < 6; ++i, v /= 36) name += Digits[v % 36];
  return name;
}

// Creates the temporary with the mode any new file gets (0666 less the umask).
int createTemporary(const std::string& target, std::string& tempName) {
  for (unsigned attempt = 0;; ++attempt) {
    tempName = temporaryName(target, attempt);
    int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;
  }
}

}  // namespace

bool canOpenForReading(const std::string& name) {
  int fd = openForReading(name);
  return fd >= 0 && ::close(fd) == 0;
}

InputFile::InputFile(std::string name) : name_(std::move(name)) {
  fd_ = openForReading(name_);
  if (fd_ < 0) fail(errno, "open", name_);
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

void overwriteFileStart(const std::string& name, std::span<const std::uint8_t> bytes) {
  int fd;
  do fd = name.empty() ? (errno = ENOENT, -1) : ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(errno, "open", name);
  if (const int error = writeAll(fd, bytes); error != 0) {
    ::close(fd);
    if (isNoRoom(error)) throw RuntimeError(ErrorShortWrite, "write", name, "disk full");
    fail(error, "write", name);
  }
  if (::close(fd) != 0) fail(errno, "close", name);
}

void writeFileAtomically(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (name.empty()) fail(ENOENT, "create", name);
  std::string tempName;
  int fd = createTemporary(name, tempName);
  if (fd < 0) fail(errno, "create", name);

  auto abandon = [&](int code, const char* operation, const char* reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(tempName.c_str());
    throw RuntimeError(code, operation, name, reason ? reason : std::strerror(code));
  };

  if (const int error = writeAll(fd, bytes); error != 0) {
    if (isNoRoom(error)) abandon(ErrorShortWrite, "write", "disk full");
    abandon(error, "write", nullptr);
  }
  // Data the disk could not take may only show up here.
  if (::fsync(fd) != 0) {
    int error = errno;
    if (isNoRoom(error)) abandon(ErrorShortWrite, "write", "disk full");
    abandon(error, "write", nullptr);
  }
  int closing = fd;
  fd = -1;
  if (::close(closing) != 0) abandon(errno, "close", nullptr);
  if (::rename(tempName.c_str(), name.c_str()) != 0) abandon(errno, "rename", nullptr);
}

}  // namespace nib
