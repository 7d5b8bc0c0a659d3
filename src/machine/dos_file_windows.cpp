// SPDX-License-Identifier: GPL-2.0-or-later
// File services over Win32 handles, with the outcomes of the POSIX form: only files on a disk
// open, a save goes to a temporary beside the file, flushed, and replaces it in one move; a file
// with several names is written in place under a lock, its old bytes put back when a write
// fails and, from a copy beside it, after a kill; a read-only file is refused before anything
// is written. Every handle lets others read,
// write and replace the file, so that a reader never stops a save.
#include "machine/dos_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/dos_file_shared.h"
#include "machine/runtime_error.h"

namespace nib {

namespace {

using file_system::fail;
using file_system::faultHere;
using file_system::raisePendingError;

constexpr const char* NotRegularReason = "not a regular file";
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A reader waits for a save in place a few seconds at most, then reads as it finds the file; a
// save waits as long for a reader to let go of the file it replaces.
constexpr auto LockWaitLimit = std::chrono::seconds(3);
// FileRenameInfoEx, which mingw-w64's headers hide behind a wrong version test.
constexpr auto RenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The program's names are UTF-8, as on Linux; Windows takes UTF-16.
std::wstring wide(const std::string& name) {
  if (name.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out.data(), n);
  return out;
}

// The errno a Windows error stands for, so that the program's run-time errors and messages are
// those of the POSIX form.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

int lastErrno() {
  return errnoOf(GetLastError());
}

void closeQuietly(HANDLE h) {
  const int saved = errno;
  CloseHandle(h);
  errno = saved;
}

// Every call that changes a file passes the tests' faults first, as on POSIX.
bool doWrite(HANDLE h, const std::uint8_t* in, std::size_t n, std::uint64_t at, DWORD& put) {
  if (faultHere(FileCall::Write)) return false;
  if (const std::size_t limit = file_system::faultWriteLimit(); limit != 0) n = std::min(n, limit);
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (WriteFile(h, in, chunk, &put, &where)) return true;
  errno = lastErrno();
  return false;
}

bool doTruncate(HANDLE h, std::uint64_t size) {
  if (faultHere(FileCall::Truncate)) return false;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return true;
  errno = lastErrno();
  return false;
}

bool doSync(HANDLE h) {
  if (faultHere(FileCall::Sync)) return false;
  if (FlushFileBuffers(h)) return true;
  errno = lastErrno();
  return false;
}

// Moves the temporary `h` (open with DELETE access) over `to` in one step, as rename does on
// POSIX: with POSIX semantics (Windows 10 1607 and later, on NTFS) even over a file a reader
// holds open. Where they are not to be had (Wine), the temporary is closed and moved by its
// name, which Windows refuses while another handle has the file open. `h` is closed either way.
bool doRename(HANDLE h, const std::wstring& from, const std::wstring& to) {
  if (faultHere(FileCall::Rename)) {
    closeQuietly(h);
    return false;
  }
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n > 0 && n < full.size()) {
    full.resize(n);
    std::vector<std::uint8_t> room(sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(room.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
    std::copy(full.begin(), full.end(), info->FileName);
    if (SetFileInformationByHandle(h, RenameInfoEx, info, static_cast<DWORD>(room.size()))) {
      CloseHandle(h);  // moved: a failed close loses nothing
      return true;
    }
  }
  if (!CloseHandle(h)) {
    errno = lastErrno();
    return false;
  }
  // A reader holds the file a moment: waited for, as a reader waits for a save in place.
  const auto until = std::chrono::steady_clock::now() + LockWaitLimit;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        std::chrono::steady_clock::now() >= until) {
      errno = errnoOf(error);
      return false;
    }
    Sleep(1);
  }
}

bool doRemove(const std::wstring& name) {
  if (faultHere(FileCall::Remove)) return false;
  if (DeleteFileW(name.c_str())) return true;
  errno = lastErrno();
  return false;
}

// Only a file on a disk is kept: a folder fails with EISDIR, a device (CON, NUL, a serial port)
// or a pipe as a missing file. INVALID_HANDLE_VALUE with errno set on failure.
HANDLE openRegular(const std::string& name, DWORD access) {
  const std::wstring path = wide(name);
  if (path.empty()) {
    errno = ENOENT;
    return INVALID_HANDLE_VALUE;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileW(path.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = lastErrno();
    return h;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    errno = ENOENT;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// What a write that stopped short reports: the disk or the quota is full.
[[noreturn]] void failWrite(int error, const std::string& name) {
  if (error == EFBIG) throw RuntimeError(ErrorShortWrite, "write", name, "file too large");
  if (error == ENOSPC) throw RuntimeError(ErrorShortWrite, "write", name, "disk full");
  fail(error, "write", name);
}

// Writes every byte from the start of the file: 0, or the error that stopped it.
int writeAll(HANDLE h, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!doWrite(h, bytes.data() + done, bytes.size() - done, done, put)) return errno;
    if (put == 0) return ENOSPC;
    done += put;
  }
  return 0;
}

// Reads the whole file from its start: 0, or the error that stopped it.
int readAll(HANDLE h, std::vector<std::uint8_t>& out) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return lastErrno();
  out.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t got = 0;
  while (got < out.size()) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(got);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(got) >> 32);
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
    if (!ReadFile(h, out.data() + got, chunk, &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return lastErrno();
    }
    if (n == 0) break;  // shorter than it was a moment ago: keep what is there
    got += n;
  }
  out.resize(got);
  return 0;
}

// The whole file, shared or exclusive. Windows' locks are binding on every handle, so a reader's
// shared lock holds back a save in place until the read is done, and the save's exclusive one
// holds back the read.
bool lockWhole(HANDLE h, DWORD flags) {
  OVERLAPPED whole{};
  return LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

void unlockWhole(HANDLE h) {
  OVERLAPPED whole{};
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
}

bool lockSharedWithin(HANDLE h) {
  const auto until = std::chrono::steady_clock::now() + LockWaitLimit;
  for (;;) {
    if (lockWhole(h, LOCKFILE_FAIL_IMMEDIATELY)) return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= until) {
      return false;
    }
    Sleep(1);
  }
}

HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Where a name's folder ends: after its last separator or its drive.
std::size_t leafStart(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\:");
  return at == std::string::npos ? 0 : at + 1;
}

// Temporaries are ".<leaf>.tmp-" and six of these characters, beside the file.
constexpr std::string_view TempDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TempDigitCount = 6;

std::string temporaryPrefix(const std::string& target) {
  return "." + target.substr(leafStart(target)) + ".tmp-";
}

std::string temporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  std::uint64_t v =
      static_cast<std::uint64_t>(GetCurrentProcessId()) * 0x9E3779B97F4A7C15ull ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(++counter) << 32) ^ attempt;
  v ^= v >> 31;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 27;
  std::string name = target.substr(0, leafStart(target)) + temporaryPrefix(target);
  for (std::size_t i = 0; i < TempDigitCount; ++i, v /= TempDigits.size()) {
    name += TempDigits[v % TempDigits.size()];
  }
  return name;
}

// A save holds its temporary open without sharing from its creation to its close, so one that
// opens without sharing is no live save's: a save killed part-way left it, and it goes on its
// close. Only names of exactly this pattern go, so nothing of the user's is touched.
void removeStaleTemporaries(const std::string& target) {
  const std::string folder = target.substr(0, leafStart(target));
  const std::string prefix = temporaryPrefix(target);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(folder + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) continue;
    std::string entry(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, entry.data(), n, nullptr, nullptr);
    if (entry.size() != prefix.size() + TempDigitCount || !entry.starts_with(prefix)) continue;
    if (entry.substr(prefix.size()).find_first_not_of(TempDigits) != std::string::npos) continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    HANDLE stale = CreateFileW(wide(folder + entry).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (stale != INVALID_HANDLE_VALUE) CloseHandle(stale);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A new temporary beside the target, opened without sharing, and with the right to move it.
// Collisions are only retried.
HANDLE createTemporary(const std::string& target, std::string& tempName) {
  for (unsigned attempt = 0;; ++attempt) {
    tempName = temporaryName(target, attempt);
    HANDLE h = CreateFileW(wide(tempName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      errno = errnoOf(error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

using file_system::checksum;
using file_system::KeptHeader;
using file_system::KeptMagic;
using file_system::keptSum;

std::string keptName(const std::string& target) {
  std::string name = target.substr(0, leafStart(target));
  name += '.';
  name.append(target, leafStart(target));
  return name + ".kept";
}

// The file behind a handle: its volume and its index there, as POSIX has device and inode.
bool fileIdOf(HANDLE h, std::uint64_t& volume, std::uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

// 0 once the copy of the old bytes is on the disk under its name; otherwise the error, and no
// copy.
int keepOldBytes(const std::string& target, HANDLE file, std::span<const std::uint8_t> old,
                 std::span<const std::uint8_t> bytes) {
  KeptHeader header{};
  std::memcpy(header.magic, KeptMagic, sizeof header.magic);
  if (!fileIdOf(file, header.device, header.inode)) return lastErrno();
  header.oldSize = old.size();
  header.newSize = bytes.size();
  header.newSum = checksum(bytes);
  header.sum = keptSum(header, old);
  std::vector<std::uint8_t> copy(sizeof header);
  std::memcpy(copy.data(), &header, sizeof header);
  copy.insert(copy.end(), old.begin(), old.end());
  // Whatever is still at the copy's name once a copy there was applied is not this program's
  // to replace.
  const std::wstring kept = wide(keptName(target));
  if (GetFileAttributesW(kept.c_str()) != INVALID_FILE_ATTRIBUTES) return EEXIST;
  removeStaleTemporaries(target);
  std::string tempName;
  HANDLE h = createTemporary(target, tempName);
  if (h == INVALID_HANDLE_VALUE) return errno;
  int error = writeAll(h, copy);
  if (error == 0 && !doSync(h)) error = errno;
  if (error != 0) {
    CloseHandle(h);
  } else if (!doRename(h, wide(tempName), kept)) {
    error = errno;
  }
  if (error != 0) DeleteFileW(wide(tempName).c_str());
  return error;
}

// Puts back what a save in place cut off had overwritten, from its copy, and removes the copy;
// a copy whose save went through is only removed. `file` is open for writing and under its
// exclusive lock, so that a live save is never undone. 0, or the error that stopped it (the copy
// then stays for the next try).
int recoverCutOffSave(const std::string& target, HANDLE file) {
  const std::wstring kept = wide(keptName(target));
  HANDLE c = CreateFileW(kept.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (c == INVALID_HANDLE_VALUE) return 0;  // none, or not this user's to read
  std::vector<std::uint8_t> copy;
  const bool onDisk = GetFileType(c) == FILE_TYPE_DISK;
  int error = onDisk ? readAll(c, copy) : 0;
  CloseHandle(c);
  if (error != 0) return error;
  KeptHeader header;
  if (!onDisk || copy.size() < sizeof header) return 0;
  std::memcpy(&header, copy.data(), sizeof header);
  // Not this program's copy: left alone.
  if (std::memcmp(header.magic, KeptMagic, sizeof header.magic) != 0) return 0;
  const auto old = std::span<const std::uint8_t>(copy).subspan(sizeof header);
  std::uint64_t volume = 0, index = 0;
  if (!fileIdOf(file, volume, index)) return lastErrno();
  const bool sound = header.oldSize == old.size() && header.sum == keptSum(header, old);
  if (sound && header.device == volume && header.inode == index) {
    std::vector<std::uint8_t> now;
    if ((error = readAll(file, now)) != 0) return error;
    const bool saved = now.size() == header.newSize && checksum(now) == header.newSum;
    if (!saved && !std::equal(now.begin(), now.end(), old.begin(), old.end())) {
      if ((error = writeAll(file, old)) != 0) return error;
      if (!doTruncate(file, old.size()) || !doSync(file)) return errno;
    }
  }
  // Applied, or damaged, or another file's (the name now holds a file of its own).
  if (!doRemove(kept) && errno != ENOENT) return errno;
  return 0;
}

// What stops a copy of the old bytes without anything being wrong with the save itself.
bool noRoomForCopy(int error) {
  return error == ENOSPC || error == EFBIG || error == EACCES || error == EROFS ||
         error == ENAMETOOLONG || error == EEXIST;
}

// A file with several names is one file: replacing one name would split it, so its bytes are
// written in place, under the exclusive lock. A write that fails puts the old bytes back, and a
// copy of them beside the file puts them back after a kill, at the next save or read.
void writeInPlace(const std::string& name, std::span<const std::uint8_t> bytes) {
  HANDLE h = openRegular(name, GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) fail(errno, "open", name);
  auto abandon = [&](int error) {
    unlockWhole(h);
    CloseHandle(h);
    failWrite(error, name);
  };
  if (!lockWhole(h, LOCKFILE_EXCLUSIVE_LOCK)) {
    // No locks on this file system: written unguarded, as any other program would.
  }
  if (const int error = recoverCutOffSave(name, h); error != 0) abandon(error);
  std::vector<std::uint8_t> old;
  if (const int error = readAll(h, old); error != 0) {
    unlockWhole(h);
    CloseHandle(h);
    fail(error, "read", name);
  }
  // Where the folder has no room or no right for the copy, the save goes on without.
  const int keptError = keepOldBytes(name, h, old, bytes);
  if (keptError != 0 && !noRoomForCopy(keptError)) abandon(keptError);
  const bool kept = keptError == 0;
  auto dropCopy = [&] {
    if (kept && doRemove(wide(keptName(name)))) {
      // The next read would only have removed it.
    }
  };
  // Put back, the copy goes; not put back, it stays for the next read or save.
  auto restoreAndAbandon = [&](int error) {
    if (writeAll(h, old) == 0 && doTruncate(h, old.size()) && doSync(h)) dropCopy();
    abandon(error);
  };
  if (const int error = writeAll(h, bytes); error != 0) restoreAndAbandon(error);
  if (!doTruncate(h, bytes.size())) restoreAndAbandon(errno);
  if (!doSync(h)) restoreAndAbandon(errno);
  dropCopy();
  unlockWhole(h);
  if (!CloseHandle(h)) fail(lastErrno(), "close", name);
}

// A save in place cut off left its copy: put back before a read, under the file's exclusive
// lock. Without the right to write the file, or when the lock is not had in time, the file is
// read as it is.
void recoverBeforeReading(const std::string& name) {
  const std::wstring kept = wide(keptName(name));
  if (name.empty() || GetFileAttributesW(kept.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  HANDLE h = openRegular(name, GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) return;
  const auto until = std::chrono::steady_clock::now() + LockWaitLimit;
  bool locked = false;
  while (!(locked = lockWhole(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) &&
         GetLastError() == ERROR_LOCK_VIOLATION && std::chrono::steady_clock::now() < until) {
    Sleep(1);
  }
  if (locked) {
    if (recoverCutOffSave(name, h) != 0) {
      // Left for the next try; this read sees the file as it is.
    }
    unlockWhole(h);
  }
  CloseHandle(h);
}

// A missing file is made, unless `mustExist`: then that fails as a missing file's open does.
void replaceFile(const std::string& name, std::span<const std::uint8_t> bytes, bool mustExist) {
  const std::wstring path = wide(name);
  if (path.empty()) fail(ENOENT, mustExist ? "open" : "create", name);
  WIN32_FILE_ATTRIBUTE_DATA old;
  const bool exists = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &old) != 0;
  if (!exists) {
    const int error = lastErrno();
    if (error != ENOENT || mustExist) fail(error, mustExist ? "open" : "create", name);
  }
  if (exists) {
    if ((old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) fail(EISDIR, "create", name);
    // As creating over a read-only file fails.
    if ((old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) fail(EACCES, "create", name);
    // Whether this user may write it, what it is and how many names it has.
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail(lastErrno(), "create", name);
    const DWORD type = GetFileType(h);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (type != FILE_TYPE_DISK) throw RuntimeError(EINVAL, "create", name, NotRegularReason);
    if (known && info.nNumberOfLinks > 1) {
      writeInPlace(name, bytes);
      return;
    }
  }

  removeStaleTemporaries(name);
  std::string tempName;
  HANDLE h = createTemporary(name, tempName);
  if (h == INVALID_HANDLE_VALUE) fail(errno, "create", name);
  const std::wstring temp = wide(tempName);
  auto abandon = [&](int error, const char* operation) {
    if (h != INVALID_HANDLE_VALUE) closeQuietly(h);
    doRemove(temp);
    if (std::string_view(operation) == "write") failWrite(error, name);
    fail(error, operation, name);
  };
  if (const int error = writeAll(h, bytes); error != 0) abandon(error, "write");
  // Data the disk could not take may only show up here.
  if (!doSync(h)) abandon(errno, "write");
  // Held open to the move, so that no other save's clean-up takes it as stale.
  const bool moved = doRename(h, temp, path);
  h = INVALID_HANDLE_VALUE;
  if (!moved) abandon(errno, "rename");
}

}  // namespace

// The installed data folder the launcher gave, as UTF-8; "" for none.
static std::string dataFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetEnvironmentVariableW(L"NIBBLOT2_DATA", folder.data(), static_cast<DWORD>(folder.size()));
    if (n == 0) return {};
    if (n < folder.size()) {
      folder.resize(n);
      break;
    }
    folder.resize(n);  // n counts the terminator when the value did not fit
  }
  const int n = WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// A bare name missing here is read from the installed data folder, if one was given.
static HANDLE openForReading(const std::string& name) {
  HANDLE h = openRegular(name, GENERIC_READ);
  if (h != INVALID_HANDLE_VALUE || errno != ENOENT) return h;
  const std::string installed = file_system::installedDataPath(dataFolder(), name);
  if (installed.empty()) return h;
  h = openRegular(installed, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) errno = ENOENT;  // the error is the name's own, missing here
  return h;
}

bool canOpenForReading(const std::string& name) {
  HANDLE h = openForReading(name);
  return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}

InputFile::InputFile(std::string name) : name_(std::move(name)) {
  raisePendingError();
  recoverBeforeReading(name_);
  HANDLE h = openForReading(name_);
  if (h == INVALID_HANDLE_VALUE) fail(errno, "open", name_);
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(h);
    fail(EMFILE, "open", name_);
  }
  // Held to the close, so that a save in place by another program is seen whole or not at all.
  lockSharedWithin(h);
}

InputFile::~InputFile() {
  if (fd_ >= 0) _close(fd_);
}

void InputFile::read(void* dst, std::size_t n) {
  if (fd_ < 0) fail(EBADF, "read", name_);
  auto* out = static_cast<std::uint8_t*>(dst);
  while (n > 0) {
    DWORD got = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(handleOf(fd_), out, chunk, &got, nullptr)) {
      if (GetLastError() != ERROR_HANDLE_EOF) fail(lastErrno(), "read", name_);
      got = 0;
    }
    if (got == 0) throw RuntimeError(ErrorShortRead, "read", name_, "file ends early");
    out += got;
    n -= got;
  }
}

std::uint64_t InputFile::size() {
  if (fd_ < 0) fail(EBADF, "size", name_);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handleOf(fd_), &size)) fail(lastErrno(), "size", name_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::seek(std::uint64_t offset) {
  if (fd_ < 0) fail(EBADF, "seek", name_);
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handleOf(fd_), to, nullptr, FILE_BEGIN)) fail(lastErrno(), "seek", name_);
}

void InputFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;  // released by the system even when close reports an error
  if (_close(fd) != 0) fail(EIO, "close", name_);
}

void writeFileAtomically(const std::string& name, std::span<const std::uint8_t> bytes) {
  raisePendingError();
  replaceFile(name, bytes, false);
}

void overwriteFileStart(const std::string& name, std::span<const std::uint8_t> bytes) {
  raisePendingError();
  recoverBeforeReading(name);
  // Opened for writing, so that a file this user may not write fails here, as on POSIX.
  HANDLE h = openRegular(name, GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) fail(errno, "open", name);
  std::vector<std::uint8_t> whole;
  lockSharedWithin(h);
  const int error = readAll(h, whole);
  CloseHandle(h);
  if (error != 0) fail(error, "read", name);
  // Saved as a whole, as a level is, so that a failed write leaves the file as it was.
  if (whole.size() < bytes.size()) whole.resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), whole.begin());
  replaceFile(name, whole, true);
}

void ignoreFileSizeSignal() {
  // Windows has no file size limit that signals.
}

namespace file_system {

void stopProcessNow() {
  TerminateProcess(GetCurrentProcess(), 137);
  std::abort();  // never reached
}

}  // namespace file_system

}  // namespace nib
