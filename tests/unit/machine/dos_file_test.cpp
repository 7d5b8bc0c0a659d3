// SPDX-License-Identifier: GPL-2.0-or-later
// Checked file services: reading, the error each failure reports, and saves that replace a file
// whole or not at all.
#include "machine/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "machine/runtime_error.h"
#include "scratch_dir.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

// Fixture for the file service tests. It adds targets that are not regular files to the scratch
// directory, and owns the one socket descriptor that has to last until a test ends.
class DosFileTest : public ScratchDirTest {
 protected:
  // A FIFO without a writer, another to be fed, and a listening socket.
  void makeNonRegularFiles() {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(path("fed fifo").c_str(), 0644), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The descriptor is kept in the fixture rather than in a local, so TearDown closes it even
    // when one of the assertions below ends this function early.
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path("socket");
    // Strictly less, because the copy below also takes the terminating zero: a name of size()
    // bytes needs size() + 1 in the fixed array. A scratch path that is too long fails here
    // instead of overrunning it.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // Binding is what creates the directory entry that the tests then try to open.
    ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(socket_, 1), 0);
  }
  void TearDown() override {
    // Stays -1 in tests that never call makeNonRegularFiles, so there is nothing to close then.
    if (socket_ >= 0) ::close(socket_);
    ScratchDirTest::TearDown();
  }
  int socket_ = -1;

  static int openDescriptors() {
    // The iterator's own descriptor on the directory is counted too. It adds the same amount to
    // each call, so two results can be compared, but a single one is not the exact number.
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
  }
};

// Runs `f` and returns a copy of the RuntimeError it throws, so a test can check the fields one by
// one. Exceptions of other types pass through. If nothing is thrown, the test is marked failed and
// an error with code 0 is returned, which lets the caller's remaining checks still run.
template <typename F>
RuntimeError errorOf(F&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e;
  }
  ADD_FAILURE() << "no RuntimeError thrown";
  return RuntimeError(0, "", "", "");
}

TEST_F(DosFileTest, OnlyRegularFilesOpenForReadingAndNothingWaits) {
  put(path("plain"), {1, 2, 3});
  put(path("locked"), {1});
  ::chmod(path("locked").c_str(), 0444);  // (root opens it anyway; read-only must suffice)
  fs::create_directory(path("folder"));
  fs::create_symlink(path("plain"), path("link"));
  makeNonRegularFiles();
  // A FIFO with a writer and bytes waiting is still no data file.
  const int writer = ::open(path("fed fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // O_RDWR makes this process reader and writer at once, so on Linux the FIFO opens with no other
  // party, and the three bytes stay in the pipe while the cases run.
  ASSERT_EQ(::write(writer, "abc", 3), 3);

  struct Case {
    std::string name;
    int code;  // 0: opens
  } cases[] = {
      {path("plain"), 0},
      {path("locked"), 0},
      {path("link"), 0},
      {path("missing"), ENOENT},
      {path("folder"), EISDIR},
      {"", ENOENT},
      {path("plain") + "/below", ENOTDIR},
      {path("fifo"), ENOENT},
      {path("fed fifo"), ENOENT},
      {path("socket"), ENOENT},
      {"/dev/null", ENOENT},
      {"/dev/zero", ENOENT},
  };
  const unsigned previousAlarm = ::alarm(20);  // a blocked open fails the run instead of hanging
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The yes-or-no query and the constructor below must agree on each name.
    EXPECT_EQ(canOpenForReading(c.name), c.code == 0);
    if (c.code == 0) {
      InputFile file(c.name);
      // One byte is enough to prove the file is readable, and the shortest file that opens,
      // "locked", has exactly one.
      std::uint8_t b;
      file.read(&b, 1);
      file.close();
      continue;
    }
    RuntimeError e = errorOf([&] { InputFile file(c.name); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.operation, "open");
    EXPECT_EQ(e.file, c.name);
    EXPECT_EQ(e.reason, std::strerror(c.code));
  }
  ::alarm(previousAlarm);
  ::close(writer);
}

TEST_F(DosFileTest, OverwritingTheStartTakesOnlyAnExistingRegularFile) {
  put(path("font"), Bytes(10, 9));
  overwriteFileStart(path("font"), Bytes{1, 2, 3});
  // Three bytes go over the first three and the length stays 10: the file is neither truncated nor
  // replaced.
  EXPECT_EQ(contents(path("font")), (Bytes{1, 2, 3, 9, 9, 9, 9, 9, 9, 9}));

  fs::create_directory(path("folder"));
  makeNonRegularFiles();
  struct Case {
    std::string name;
    int code;
  } cases[] = {{path("missing"), ENOENT},
               {path("folder"), EISDIR},
               {path("fifo"), ENOENT},
               {path("socket"), ENOENT},
               {"", ENOENT}};
  const unsigned previousAlarm = ::alarm(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeError e = errorOf([&] { overwriteFileStart(c.name, Bytes(4096, 1)); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.operation, "open");
  }
  ::alarm(previousAlarm);
  // A failed overwrite must not leave a new empty file behind, so opening may not create one.
  EXPECT_FALSE(fs::exists(path("missing")));
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

TEST_F(DosFileTest, ReadsExactlyAndReportsAnEarlyEnd) {
  put(path("f"), {10, 20, 30, 40, 50});
  InputFile file(path("f"));
  EXPECT_EQ(file.size(), 5u);
  std::uint8_t head[3] = {};
  file.read(head, 3);
  EXPECT_EQ(Bytes(head, head + 3), (Bytes{10, 20, 30}));

  std::uint8_t rest[3] = {};
  // Two of the five bytes are left after the first read, so asking for three must fail rather than
  // return a partial result.
  RuntimeError e = errorOf([&] { file.read(rest, 3); });
  EXPECT_EQ(e.code, ErrorShortRead);
  EXPECT_EQ(e.operation, "read");
  EXPECT_EQ(e.file, path("f"));
  EXPECT_STREQ(e.what(), ("Runtime error 100: read " + path("f") + ": file ends early").c_str());
  file.close();
  // The name outlives the descriptor, so it can still be used after close.
  EXPECT_EQ(file.name(), path("f"));
}

TEST_F(DosFileTest, NoDescriptorOutlivesItsFile) {
  put(path("f"), {1});
  // Taken after the file is made, so only descriptors opened by the code under test can change the
  // count.
  const int before = openDescriptors();
  for (int i = 0; i < 50; ++i) {
    InputFile file(path("f"));
    std::uint8_t b[2];
    // The file holds one byte and two are asked for. The exception is caught inside the loop body,
    // so `file` is still destroyed normally at the end of each pass, and 50 passes would make a
    // leak plain.
    EXPECT_THROW(file.read(b, 2), RuntimeError);  // unwinding closes it
  }
  {
    InputFile closedTwice(path("f"));
    closedTwice.close();
    // A second close, and then the destructor, must find nothing left to do.
    closedTwice.close();
  }
  EXPECT_FALSE(canOpenForReading(path("missing")));
  EXPECT_EQ(openDescriptors(), before);
}

// Uses lstat, so a symlink would report its own mode, not its target's. The mask 07777 drops the
// file type but keeps the set-id and sticky bits along with the permissions.
mode_t modeOf(const std::string& name) {
  struct stat st;
  EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
  return st.st_mode & 07777;
}

// Runs `body` in a child (for a size limit or another user that must not stay with this
// process); its exit code, or 128 + the signal that ended it.
template <typename F>
int inChild(F&& body) {
  const pid_t child = ::fork();
  // _exit skips exit handlers and static destructors, and the child never returns into the test,
  // so it cannot run the fixture's cleanup on the directory the parent is still using.
  if (child == 0) ::_exit(body());
  int status = 0;
  // -1 means the fork or the wait failed, which no exit code of a child can be mistaken for.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(DosFileTest, ASaveReplacesTheWholeFileAndKeepsItsModeOwnerAndGroup) {
  // A mask of 027 turns the usual 0666 for a new file into 0640. It also stays on during the loop
  // below, where it would strip bits from modes such as 0604 or 0660 if a save relied on creation
  // alone to set them.
  const mode_t oldMask = ::umask(027);
  writeFileAtomically(path("new"), Bytes{1, 2, 3});
  EXPECT_EQ(contents(path("new")), (Bytes{1, 2, 3}));
  EXPECT_EQ(modeOf(path("new")), 0640u) << "a new file gets what any new file gets";

  for (const mode_t mode : {0600u, 0644u, 0604u, 0660u, 0620u, 04755u, 02750u}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    // 5000 old bytes against two new ones: any remains of the longer file would show in the
    // contents.
    put(path("level"), Bytes(5000, 0xAA));
    ASSERT_EQ(::chmod(path("level").c_str(), mode), 0);
    writeFileAtomically(path("level"), Bytes{4, 5});
    EXPECT_EQ(contents(path("level")), (Bytes{4, 5}));
    EXPECT_EQ(modeOf(path("level")), mode);
  }
  ::umask(oldMask);
  writeFileAtomically(path("level"), {});
  EXPECT_TRUE(contents(path("level")).empty());
  // No temporary file may be left over from the saves above.
  EXPECT_EQ(entries(), (std::vector<std::string>{"level", "new"}));

  if (::geteuid() != 0) {
    std::printf("[ skipped ] owner and group: only root may give a file away\n");
    return;
  }
  // This test runs as root here, so a replacement file would belong to root unless the save hands
  // it to the old owner and group.
  ASSERT_EQ(::chown(path("level").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path("level").c_str(), 0640), 0);
  writeFileAtomically(path("level"), Bytes{6});
  struct stat st;
  ASSERT_EQ(::stat(path("level").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(DosFileTest, AFileThatMayNotBeWrittenIsRefusedAndStaysAsItWas) {
  // No write bit at all: refused for root too, as creating over a read-only file is.
  for (const mode_t mode : {0444u, 0400u, 0555u, 0000u}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    put(path("level"), Bytes(300, 0x5C));
    ASSERT_EQ(::chmod(path("level").c_str(), mode), 0);
    RuntimeError e = errorOf([&] { writeFileAtomically(path("level"), Bytes(10, 1)); });
    EXPECT_EQ(e.code, EACCES);
    EXPECT_EQ(e.operation, "create");
    EXPECT_EQ(e.reason, "Permission denied");
    // Checked before the mode is reset below, since the refusal must leave the permissions alone
    // as well as the bytes.
    EXPECT_EQ(modeOf(path("level")), mode);
    ::chmod(path("level").c_str(), 0600);
    // The mode was opened up first because 0000 would keep a user other than root from reading the
    // file, and the next pass has to write it again.
    EXPECT_EQ(contents(path("level")), Bytes(300, 0x5C));
    EXPECT_EQ(entries(), std::vector<std::string>{"level"});
  }

  // Somebody else's file with a write bit for its owner only, in a folder anybody may write:
  // renaming over it would work, but the file is not this user's to write.
  if (::geteuid() != 0) {
    std::printf("[ skipped ] another user's file: only root may make one\n");
    return;
  }
  // With the folder open to all, the other user could create and rename files in it, so only the
  // permissions of the file itself can cause the refusal.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path("level").c_str(), 0644), 0);
  const int code = inChild([&] {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    try {
      writeFileAtomically(path("level"), Bytes(10, 1));
    } catch (const RuntimeError& error) {
      return error.code == EACCES ? 0 : 11;
    }
    return 12;
  });
  EXPECT_EQ(code, 0) << "10: no other user, 11: wrong error, 12: saved";
  EXPECT_EQ(contents(path("level")), Bytes(300, 0x5C));
  EXPECT_EQ(entries(), std::vector<std::string>{"level"});
}

TEST_F(DosFileTest, ASaveThroughSymlinksWritesTheirTargetAndKeepsTheLinks) {
  fs::create_directories(path("sub/deeper"));
  put(path("sub/real"), {1});
  ASSERT_EQ(::chmod(path("sub/real").c_str(), 0604), 0);
  fs::create_symlink("sub/real", path("relative"));      // relative to the link's folder
  fs::create_symlink(path("relative"), path("chain"));   // a link to a link
  fs::create_symlink("../real", path("sub/deeper/up"));  // relative, from a folder below
  fs::create_symlink("absent", path("sub/dangling"));    // the target is made
  struct Case {
    const char* link;
    const char* target;
  } cases[] = {{"relative", "sub/real"},
               {"chain", "sub/real"},
               {"sub/deeper/up", "sub/real"},
               {"sub/dangling", "sub/absent"}};
  std::uint8_t next = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Sizes and fill bytes differ from case to case (200 bytes of 2, then 300 of 3, and so on), so
    // what an earlier case wrote to the same target cannot pass for this one's result.
    const Bytes bytes(static_cast<std::size_t>(next) * 100, next);
    writeFileAtomically(path(c.link), bytes);
    EXPECT_TRUE(fs::is_symlink(path(c.link))) << "the link was replaced";
    EXPECT_EQ(contents(path(c.target)), bytes);
    ++next;
  }
  EXPECT_EQ(modeOf(path("sub/real")), 0604u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"chain", "relative", "sub"}));
  std::vector<std::string> inSub;
  for (const auto& e : fs::directory_iterator(path("sub"))) inSub.push_back(e.path().filename());
  std::sort(inSub.begin(), inSub.end());
  // The dangling link led to a new "absent" beside it, and no temporary stayed in the folder where
  // the targets live.
  EXPECT_EQ(inSub, (std::vector<std::string>{"absent", "dangling", "deeper", "real"}));

  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  // The two links point at each other, so following them never reaches a file and has to end in an
  // error.
  EXPECT_EQ(errorOf([&] { writeFileAtomically(path("loop-a"), Bytes{1}); }).code, ELOOP);
}

TEST_F(DosFileTest, AFileWithSeveralLinksIsWrittenInPlaceAndStaysOneFile) {
  put(path("a"), Bytes(500, 7));
  fs::create_hard_link(path("a"), path("b"));
  ASSERT_EQ(::chmod(path("a").c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat(path("a").c_str(), &before), 0);
  // From 500 bytes the file grows, shrinks, becomes empty and grows again. Shrinking in place
  // needs a truncation, or old bytes would stay at the end.
  for (const std::size_t size : {1000u, 20u, 0u, 6481u}) {
    SCOPED_TRACE(size);
    const Bytes bytes(size, static_cast<std::uint8_t>(size));
    writeFileAtomically(path("a"), bytes);
    EXPECT_EQ(contents(path("b")), bytes) << "the other name shows the new bytes";
    struct stat after;
    ASSERT_EQ(::stat(path("b").c_str(), &after), 0);
    // Renaming a new file over "a" would give it another inode and leave "b" with the old bytes,
    // so the same inode and a link count of 2 show that the write was in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "b"}));

  // Growing past the size limit: refused before any old byte is overwritten.
  const Bytes old = contents(path("a"));
  const int code = inChild([&] {
    ignoreFileSizeSignal();
    // The old 6481 bytes fit under 7000 and the new 9000 do not. An in-place write that simply
    // started would have destroyed the old contents before reaching the limit.
    const rlimit limit{7000, 7000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      writeFileAtomically(path("b"), Bytes(9000, 0x11));
    } catch (const RuntimeError& e) {
      return e.code == ErrorShortWrite && e.reason == "file too large" ? 0 : 2;
    }
    return 3;
  });
  EXPECT_EQ(code, 0) << "2: wrong error, 3: no error";
  // The child saved through "b", and "a" is read here: both names must still show the old bytes.
  EXPECT_EQ(contents(path("a")), old);
}

// Bytes that differ from place to place, so that a shifted or half-restored file shows.
Bytes numbered(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// The environment variable `name` set to `value` for one test, then put back.
struct ScopedEnv {
  ScopedEnv(const char* envName, const std::string& value) : name(envName) {
    if (const char* was = std::getenv(envName)) before = was;
    ::setenv(envName, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (before) {
      ::setenv(name, before->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  const char* name;
  std::optional<std::string> before;
};

// The installed launcher links the player's folder into the installed data: a save through
// such a link makes the player's own file in its place and leaves the installed one alone; a
// link elsewhere is still followed, and so is every link without the variable.
TEST_F(DosFileTest, ASaveThroughALinkIntoTheInstalledDataMakesThePlayersOwnFile) {
  fs::create_directories(path("share/data"));
  fs::create_directories(path("share/doc"));
  fs::create_directories(path("share/data2"));
  fs::create_directories(path("mine"));
  fs::create_directories(path("player"));
  fs::create_symlink(path("share/data"), path("alias"));
  const Bytes installed = numbered(3000, 8);
  struct Case {
    const char* what;
    const char* target;    // what the player's link leads to
    bool relative;         // the link names its target from the player's folder
    const char* variable;  // folders, from the scratch folder (nullptr: not set)
    bool own;              // the link is replaced, the target untouched
  } cases[] = {
      {"into the data", "share/data/WORLD1.COL", false, "share/doc:share/data", true},
      {"relative, into the documents", "share/doc/GUIDE.TXT", true, "share/data:share/doc", true},
      {"named by a link to the folder", "share/data/WORLD1.COL", false, "alias", true},
      {"through a link of the player's", "mine/via", false, "share/data", true},
      {"a folder that only starts alike", "share/data2/WORLD1.COL", false, "share/data", false},
      {"the player's own folder", "mine/WORLD1.COL", false, "share/data", false},
      {"without the variable", "share/data/WORLD1.COL", false, nullptr, false},
  };
  const mode_t oldMask = ::umask(022);
  for (const bool font : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (font ? ", the font's write" : ", a save"));
      for (const char* file : {"share/data/WORLD1.COL", "share/doc/GUIDE.TXT",
                               "share/data2/WORLD1.COL", "mine/WORLD1.COL"}) {
        put(path(file), installed);
        ::chmod(path(file).c_str(), 0644);  // as installed: root's own, which root may write
      }
      fs::remove(path("mine/via"));
      fs::create_symlink(path("share/data/WORLD1.COL"), path("mine/via"));
      const std::string link = path("player/LINK");
      fs::remove(link);
      fs::create_symlink(c.relative ? "../" + std::string(c.target) : path(c.target), link);
      std::optional<ScopedEnv> env;
      if (c.variable != nullptr) {
        std::string folders;
        for (const char* f = c.variable; *f != 0; ++f) {
          if (f == c.variable || f[-1] == ':') folders += dir.string() + "/";
          folders += *f;
        }
        env.emplace("NIBBLOT2_INSTALLED", folders);
      } else {
        ::unsetenv("NIBBLOT2_INSTALLED");
      }
      const Bytes bytes = numbered(font ? 100 : 640, 9);
      Bytes expected = bytes;
      if (font) {
        overwriteFileStart(link, bytes);
        expected = installed;
        std::copy(bytes.begin(), bytes.end(), expected.begin());
      } else {
        writeFileAtomically(link, bytes);
      }
      EXPECT_EQ(contents(link), expected);
      EXPECT_EQ(fs::is_symlink(link), !c.own);
      if (c.own) {
        EXPECT_EQ(contents(path(c.target)), installed) << "the installed file was written";
        EXPECT_EQ(modeOf(link), 0644u) << "a new file's mode";
      }
    }
  }
  ::umask(oldMask);
}

// Like a level save, the font's write refuses a file nobody may write, root too, and fits the
// size limit whole or leaves the file as it was.
TEST_F(DosFileTest, OverwritingTheStartLeavesAFileItMayNotWriteOrFitAsItWas) {
  for (const mode_t mode : {0444u, 0400u, 0000u}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    put(path("font"), Bytes(100, 9));
    ASSERT_EQ(::chmod(path("font").c_str(), mode), 0);
    RuntimeError e = errorOf([&] { overwriteFileStart(path("font"), Bytes(4096, 1)); });
    EXPECT_EQ(e.code, EACCES);
    EXPECT_EQ(e.operation, "open");
    ::chmod(path("font").c_str(), 0644);
    EXPECT_EQ(contents(path("font")), Bytes(100, 9));
  }

  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "one name");
    put(path("font"), Bytes(100, 9));
    if (linked) fs::create_hard_link(path("font"), path("other"));
    const int code = inChild([&] {
      ignoreFileSizeSignal();
      const rlimit limit{3072, 3072};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        overwriteFileStart(path("font"), Bytes(4096, 1));
      } catch (const RuntimeError& e) {
        return e.code == ErrorShortWrite && e.reason == "file too large" ? 0 : 2;
      }
      return 3;
    });
    EXPECT_EQ(code, 0) << "2: wrong error, 3: no error";
    EXPECT_EQ(contents(path("font")), Bytes(100, 9));
    EXPECT_EQ(entries().size(), linked ? 2u : 1u);
    fs::remove(path("other"));
  }
}

// Every failure of an in-place save once its first call has gone out (the nth write, truncate or
// sync, each in turn, writes taking 256 bytes at a time) leaves the old file byte for byte, over
// an old file shorter, as long as and longer than the new bytes.
TEST_F(DosFileTest, AnInPlaceSaveThatFailsAtAnyCallLeavesTheOldFileByteForByte) {
  const Bytes bytes = numbered(640, 1);
  for (const FileCall call : {FileCall::Write, FileCall::Truncate, FileCall::Sync}) {
    for (const std::size_t oldSize : {100u, 640u, 6481u}) {
      const Bytes old = numbered(oldSize, 99);
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(call) << ", old size "
                                        << oldSize << ", failing call " << nth);
        fs::remove(path("other"));
        put(path("level"), old);
        fs::create_hard_link(path("level"), path("other"));
        armFileFault({call, nth, EIO, 256});
        bool saved = true;
        try {
          writeFileAtomically(path("level"), bytes);
        } catch (const RuntimeError& e) {
          saved = false;
          EXPECT_EQ(e.code, EIO);
        }
        const int made = fileCallCount(call);
        armFileFault({});
        EXPECT_EQ(contents(path("other")), saved ? bytes : old) << (saved ? "saved" : "failed");
        if (made < nth) {
          EXPECT_TRUE(saved);
          break;
        }
      }
    }
  }
}

// How many times the race and limit cases below run: a few for every test run, more by hand
// (NIB_RACE_ROUNDS=1000) to see a rare interleaving.
int raceRounds() {
  const char* rounds = std::getenv("NIB_RACE_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 50;
}

// The size limit stops a write at its offset, whatever the file held before: a save fits under
// it whole or is refused before a byte goes out, also in place over a longer hard-linked file.
TEST_F(DosFileTest, ASaveFitsTheSizeLimitWholeOrLeavesTheFileAsItWas) {
  constexpr std::size_t Limit = 5120;
  const Bytes old(6481, 0x5C);
  struct Case {
    bool linked;
    std::size_t size;
    bool saved;
  } cases[] = {{true, Limit - 1, true},   {true, Limit, true},  {true, Limit + 1, false},
               {true, old.size(), false}, {false, Limit, true}, {false, Limit + 1, false}};
  const int rounds = raceRounds();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.linked ? "linked, " : "one name, ") << c.size);
    const Bytes bytes(c.size, 0x11);
    // The old file is made before the limit, and each round starts from it again.
    const int failures = inChild([&] {
      ignoreFileSizeSignal();
      rlimit before;
      ::getrlimit(RLIMIT_FSIZE, &before);
      int bad = 0;
      for (int round = 0; round < rounds; ++round) {
        fs::remove(path("other"));
        put(path("level"), old);
        if (c.linked) fs::create_hard_link(path("level"), path("other"));
        const rlimit limit{Limit, before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool saved = true;
        try {
          writeFileAtomically(path("level"), bytes);
        } catch (const RuntimeError& e) {
          saved = false;
          if (e.code != ErrorShortWrite || e.reason != "file too large") ++bad;
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
        const Bytes now = contents(path(c.linked ? "other" : "level"));
        if (saved != c.saved || now != (c.saved ? bytes : old)) ++bad;
        if (entries().size() != (c.linked ? 2u : 1u)) ++bad;
      }
      return std::min(bad, 100);
    });
    EXPECT_EQ(failures, 0) << "rounds torn, refused or saved wrongly (of " << rounds << ")";
  }
}

// A shorter save in place over a file longer than the size limit goes through without writing
// past the limit, also in a program that has not ignored the limit's signal.
TEST_F(DosFileTest, AShorterInPlaceSaveUnderTheSizeLimitWritesNothingPastIt) {
  put(path("level"), numbered(6481, 3));
  fs::create_hard_link(path("level"), path("other"));
  const Bytes bytes = numbered(640, 4);
  const int code = inChild([&] {
    const rlimit limit{5120, 5120};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    writeFileAtomically(path("level"), bytes);
    return 0;
  });
  EXPECT_EQ(code, 0) << "128 + " << SIGXFSZ << ": ended by the size limit's signal";
  EXPECT_EQ(contents(path("other")), bytes);
}

// The file's bytes, read under a shared lock.
Bytes lockedContents(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ::flock(fd, LOCK_SH);
  Bytes bytes(10000);
  const ssize_t n = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// Two programs saving one name at the same moment: neither's clean-up of stale temporaries takes
// the other's temporary, and neither's bytes mix with the other's, also in place.
TEST_F(DosFileTest, TwoProcessesSavingOneNameAtOnceNeitherFailNorMix) {
  constexpr int SavesEach = 20;
  const int rounds = raceRounds();
  const Bytes mine[] = {Bytes(3000, 0x11), Bytes(1000, 0x22)};
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "one name");
    int failedSaves = 0, torn = 0, leftBehind = 0;
    for (int round = 0; round < rounds; ++round) {
      fs::remove(path("other"));
      put(path("level"), Bytes(500, 0x5C));
      if (linked) fs::create_hard_link(path("level"), path("other"));
      pid_t children[2];
      for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        if (children[k] == 0) {
          int failed = 0;
          for (int i = 0; i < SavesEach; ++i) {
            try {
              writeFileAtomically(path("level"), mine[k]);
            } catch (const RuntimeError& e) {
              std::fprintf(stderr, "%s\n", e.what());
              ++failed;
            }
            // Read as the other save goes on: a whole file at every moment a save is not
            // holding it (in place, under the save's own lock).
            const Bytes now = lockedContents(path("level"));
            if (now != mine[0] && now != mine[1]) failed += 100;
          }
          ::_exit(std::min(failed, 255));
        }
      }
      for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        failedSaves += WEXITSTATUS(status);
      }
      const Bytes now = contents(path("level"));
      if (now != mine[0] && now != mine[1]) ++torn;
      if (linked && contents(path("other")) != now) ++torn;
      if (entries().size() != (linked ? 2u : 1u)) ++leftBehind;
    }
    EXPECT_EQ(failedSaves, 0) << "of " << 2 * SavesEach * rounds
                              << " saves (100 for each save that read a mixed file)";
    EXPECT_EQ(torn, 0) << "of " << rounds << " rounds";
    EXPECT_EQ(leftBehind, 0) << "rounds that left a temporary";
  }
}

// What reading `name` whole through InputFile gives.
Bytes readWhole(const std::string& name) {
  InputFile file(name);
  Bytes bytes(static_cast<std::size_t>(file.size()));
  file.read(bytes.data(), bytes.size());
  return bytes;
}

// Another program saving a hard-linked file in place over and over, of two lengths: a read by
// name sees one of its saves whole, never a mix of two or a file cut short.
TEST_F(DosFileTest, AReadDuringAnotherProgramsInPlaceSaveSeesOneSaveWhole) {
  const Bytes mine[] = {numbered(6481, 1), numbered(640, 2)};
  put(path("level"), mine[0]);
  fs::create_hard_link(path("level"), path("other"));
  const int saves = 20 * raceRounds();
  const pid_t writer = ::fork();
  if (writer == 0) {
    for (int i = 0; i < saves; ++i) writeFileAtomically(path("level"), mine[i % 2]);
    ::_exit(0);
  }
  // Reads for as long as the writer saves.
  int reads = 0, mixed = 0, failed = 0, status = 0;
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    ++reads;
    try {
      const Bytes now = readWhole(path("other"));
      if (now != mine[0] && now != mine[1]) ++mixed;
    } catch (const RuntimeError&) {
      ++failed;
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  EXPECT_EQ(failed, 0) << "of " << reads << " reads";
}

// A save in place killed at any one of its calls (writes taking 256 bytes at a time) leaves the
// old bytes or the new ones whole for the next read of the name, or the next save of it, over
// an old file shorter and longer than the new bytes; and nothing of its own behind.
TEST_F(DosFileTest, AnInPlaceSaveKilledAtAnyCallLeavesTheOldOrTheNewBytesWhole) {
  struct Case {
    std::size_t oldSize, newSize;
  } cases[] = {{6481, 640}, {640, 6481}};
  const Bytes later = numbered(3000, 5);
  for (const Case& c : cases) {
    const Bytes old = numbered(c.oldSize, 3), bytes = numbered(c.newSize, 4);
    for (const bool thenSave : {false, true}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message()
                     << c.oldSize << " bytes to " << c.newSize << ", killed at call " << nth
                     << (thenSave ? ", then saved" : ", then read"));
        for (const std::string& e : entries()) fs::remove(path(e));
        put(path("level"), old);
        fs::create_hard_link(path("level"), path("other"));
        const int code = inChild([&] {
          armFileFault({FileCall::Any, nth, 0, 256});
          writeFileAtomically(path("level"), bytes);
          return 0;
        });
        if (thenSave) {
          writeFileAtomically(path("level"), later);
          EXPECT_EQ(contents(path("other")), later);
          EXPECT_EQ(entries(), (std::vector<std::string>{"level", "other"}));
        } else {
          const Bytes now = readWhole(path("level"));
          EXPECT_TRUE(now == old || now == bytes) << "torn: " << now.size() << " bytes";
          EXPECT_EQ(contents(path("other")), now);
          EXPECT_FALSE(fs::exists(path(".level.kept")));
        }
        if (code == 0) break;  // no such call: the save went through
        ASSERT_EQ(code, 128 + SIGKILL);
      }
    }
  }
}

// A copy of old bytes left by a killed save is applied only to its own file and only whole: one
// of a file since replaced, or one damaged, is removed unapplied; a file of that name that is no
// such copy is left alone.
TEST_F(DosFileTest, AKeptCopyIsAppliedOnlyWholeAndOnlyToItsOwnFile) {
  const Bytes old = numbered(6481, 3), bytes = numbered(640, 4), other = numbered(900, 6);
  struct Case {
    const char* what;
    bool replaced;        // the name holds another file by the next read
    std::size_t damaged;  // a byte of the copy changed at this offset (0: none)
    bool foreign;         // no copy of this program's at all
  } cases[] = {{"replaced", true, 0, false},
               {"damaged header", false, 20, false},
               {"damaged bytes", false, 3000, false},
               {"foreign", false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& e : entries()) fs::remove(path(e));
    put(path("level"), old);
    fs::create_hard_link(path("level"), path("link"));
    // Killed in the middle of writing the new bytes: the copy is there, the file torn.
    ASSERT_EQ(inChild([&] {
                const int copyWrites = (6481 + 255 + 56) / 256;
                armFileFault({FileCall::Write, copyWrites + 2, 0, 256});
                writeFileAtomically(path("level"), bytes);
                return 0;
              }),
              128 + SIGKILL);
    ASSERT_TRUE(fs::exists(path(".level.kept")));
    Bytes copy = contents(path(".level.kept"));
    if (c.damaged != 0) copy[c.damaged] ^= 1;
    if (c.foreign) copy = Bytes(100, 1);
    put(path(".level.kept"), copy);
    if (c.replaced) {
      put(path("new"), other);
      fs::rename(path("new"), path("level"));
    }
    const Bytes before = contents(path("level"));
    EXPECT_EQ(readWhole(path("level")), c.replaced ? other : before);
    EXPECT_EQ(fs::exists(path(".level.kept")), c.foreign);
    // Nor does a save in place take the name from a file that is not its copy.
    writeFileAtomically(path("level"), bytes);
    EXPECT_EQ(contents(path("level")), bytes);
    EXPECT_EQ(fs::exists(path(".level.kept")), c.foreign);
    if (c.foreign) {
      EXPECT_EQ(contents(path(".level.kept")), Bytes(100, 1));
    }
  }
}

// A save in place that the disk or the size limit cannot take is refused before a single write,
// also when the new bytes are shorter than the old ones but still over the limit.
TEST_F(DosFileTest, AnInPlaceSaveThatCannotFitIsRefusedBeforeAnyWrite) {
  constexpr std::size_t Limit = 5120;
  const Bytes old = numbered(6481, 3);
  struct Case {
    const char* what;
    std::size_t size;
    int reserveError;  // what reserving the room says (0: it is had)
    bool limited;      // under a size limit of Limit bytes
    const char* reason;
  } cases[] = {
      {"disk full", 9000, ENOSPC, false, "disk full"},
      {"quota full", 9000, EDQUOT, false, "disk full"},
      {"reserve past the limit", 9000, EFBIG, false, "file too large"},
      {"longer, past the limit", 9000, 0, true, "file too large"},
      {"shorter, still past the limit", 6000, 0, true, "file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("other"));
    put(path("level"), old);
    fs::create_hard_link(path("level"), path("other"));
    const int code = inChild([&] {
      ignoreFileSizeSignal();
      if (c.limited) {
        const rlimit limit{Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      armFileFault({FileCall::Reserve, c.reserveError != 0 ? 1 : 0, c.reserveError});
      try {
        writeFileAtomically(path("level"), Bytes(c.size, 0x11));
      } catch (const RuntimeError& e) {
        if (e.code != ErrorShortWrite || e.reason != c.reason) return 2;
        return fileCallCount(FileCall::Write) == 0 ? 0 : 3;
      }
      return 1;
    });
    EXPECT_EQ(code, 0) << "1: saved, 2: wrong error, 3: written before the refusal";
    EXPECT_EQ(contents(path("other")), old);
  }
}

// A hard-linked file this user may write but not read is written in place as before, without
// old bytes to put back (as another user: root reads anything).
TEST_F(DosFileTest, AWriteOnlyLinkedFileIsSavedInPlace) {
  if (::geteuid() != 0) {
    std::printf("[ skipped ] another user's file: only root may make one\n");
    return;
  }
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  put(path("level"), numbered(6481, 3));
  fs::create_hard_link(path("level"), path("other"));
  ASSERT_EQ(::chown(path("level").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path("level").c_str(), 0200), 0);
  const Bytes bytes = numbered(640, 4);
  const int code = inChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    try {
      writeFileAtomically(path("level"), bytes);
    } catch (const RuntimeError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 11;
    }
    return 0;
  });
  EXPECT_EQ(code, 0) << "10: no other user, 11: not saved";
  EXPECT_EQ(contents(path("other")), bytes);
  EXPECT_EQ(modeOf(path("level")), 0200u);
}

// A file its group or anybody may write takes the font's write as a level save does.
TEST_F(DosFileTest, OverwritingTheStartTakesAFileWritableByItsGroupOrAnybody) {
  if (::geteuid() != 0) {
    std::printf("[ skipped ] a file without the owner's bits: only root may open it\n");
    return;
  }
  for (const mode_t mode : {0020u, 0002u}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    put(path("font"), Bytes(10, 9));
    ASSERT_EQ(::chmod(path("font").c_str(), mode), 0);
    overwriteFileStart(path("font"), Bytes{1, 2, 3});
    EXPECT_EQ(contents(path("font")), (Bytes{1, 2, 3, 9, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(modeOf(path("font")), mode);
  }
}

// Of two failures kept for later, the first is the one the next checked operation reports,
// once; the one after goes ahead.
TEST_F(DosFileTest, TheFirstPendingErrorIsTheOneRaised) {
  put(path("f"), {1});
  keepErrorPending(RuntimeError(EIO, "write", "first", std::strerror(EIO)));
  keepErrorPending(RuntimeError(ENOSPC, "write", "second", std::strerror(ENOSPC)));
  const RuntimeError e = errorOf([&] { InputFile file(path("f")); });
  EXPECT_EQ(e.code, EIO);
  EXPECT_EQ(e.file, "first");
  EXPECT_EQ(readWhole(path("f")), Bytes{1});
}

// The font's write reads the whole file before saving it: while another program's save in
// place holds the file (here cut short for a moment), it waits and reads the finished file.
TEST_F(DosFileTest, TheFontsWriteReadsTheFileOnlyOnceASaveInPlaceIsDone) {
  const Bytes saved = numbered(4096, 4);
  put(path("font"), numbered(4096, 3));
  fs::create_hard_link(path("font"), path("other"));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    const int fd = ::open(path("font").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::ftruncate(fd, 100) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    // Long enough for the reader to meet the lock; a reader that comes later sees the same.
    ::usleep(300000);
    if (::pwrite(fd, saved.data(), saved.size(), 0) != static_cast<ssize_t>(saved.size())) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  overwriteFileStart(path("font"), Bytes{1, 2, 3});
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Bytes expected = saved;
  std::copy_n(Bytes{1, 2, 3}.begin(), 3, expected.begin());
  EXPECT_EQ(contents(path("other")), expected);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A full disk stops a hard-linked file's growth before any old byte is overwritten; a save that
// needs no more room still goes through.
TEST_F(DosFileTest, AFullDiskRefusesALinkedFilesGrowthAndKeepsItWhole) {
  const fs::path full = dir / "full";
  fs::create_directory(full);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
    std::printf("[ skipped ] this user may not mount a small file system\n");
    return;
  }
  struct Unmount {
    std::string where;
    ~Unmount() { ::umount(where.c_str()); }
  } unmount{full.string()};
  const std::string a = (full / "a").string(), b = (full / "b").string();
  const Bytes old(8000, 0x5C);
  put(a, old);
  fs::create_hard_link(a, b);
  std::FILE* filler = std::fopen((full / "filler").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  const std::vector<char> block(512, 'x');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
         std::fflush(filler) == 0) {
  }
  std::fclose(filler);

  RuntimeError e = errorOf([&] { writeFileAtomically(a, Bytes(40000, 0x11)); });
  EXPECT_EQ(e.code, ErrorShortWrite);
  EXPECT_EQ(e.reason, "disk full");
  EXPECT_EQ(contents(b), old);
  writeFileAtomically(a, Bytes(8000, 0x22));
  EXPECT_EQ(contents(b), Bytes(8000, 0x22));
}

TEST_F(DosFileTest, ANonRegularTargetIsRefusedAndLeftAlone) {
  fs::create_directory(path("folder"));
  put(path("folder/inside"), {7, 7});
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", path("to-null"));
  struct Case {
    std::string target;
    int code;
    const char* operation;
    std::string reason;
  } cases[] = {
      {path("nowhere/level"), ENOENT, "create", std::strerror(ENOENT)},
      {path("folder"), EISDIR, "create", std::strerror(EISDIR)},
      {"", ENOENT, "create", std::strerror(ENOENT)},
      {path("fifo"), EINVAL, "create", "not a regular file"},
      {path("to-null"), EINVAL, "create", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RuntimeError e = errorOf([&] { writeFileAtomically(c.target, Bytes(100, 1)); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.operation, c.operation);
    // The error carries the name the caller gave, so for "to-null" it is the link and not the
    // device behind it.
    EXPECT_EQ(e.file, c.target);
    EXPECT_EQ(e.reason, c.reason);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"fifo", "folder", "to-null"}));
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(contents(path("folder/inside")), (Bytes{7, 7}));
}

// A file size limit stops the write part-way; in a child, so the limit stays there.
TEST_F(DosFileTest, AWritePastTheSizeLimitIs101FileTooLargeAndKeepsTheOldFile) {
  const std::string target = path("level");
  const Bytes old(300, 0x5C);
  put(target, old);
  const int code = inChild([&] {
    // By default SIGXFSZ ends the process at the limit. With it ignored, the write fails with an
    // error instead, which the save can report and clean up after.
    ignoreFileSizeSignal();
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      writeFileAtomically(target, Bytes(4000, 0x11));
    } catch (const RuntimeError& e) {
      return e.code == ErrorShortWrite && e.operation == "write" && e.file == target &&
                     std::string(e.what()) ==
                         "Runtime error 101: write " + target + ": file too large"
                 ? 0
                 : 2;
    }
    return 3;
  });
  EXPECT_EQ(code, 0) << "2: wrong error, 3: no error";
  EXPECT_EQ(contents(target), old);
  // The partly written temporary must be gone once the error has been reported.
  EXPECT_EQ(entries(), std::vector<std::string>{"level"});
}

TEST_F(DosFileTest, ASaveKilledPartWayLeavesAHiddenTemporaryThatTheNextSaveRemoves) {
  const std::string target = path("level");
  const Bytes old(300, 0x5C);
  put(target, old);
  // Without the signal ignored, the size limit ends the process in the middle of the write.
  const int code = inChild([&] {
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    writeFileAtomically(target, Bytes(4000, 0x11));
    return 0;
  });
  // Death by the signal is what proves the save was cut off: a finished save would give 0.
  ASSERT_EQ(code, 128 + SIGXFSZ);
  EXPECT_EQ(contents(target), old);
  std::vector<std::string> left = entries();
  ASSERT_EQ(left.size(), 2u);
  // A dot sorts before "l", so the temporary comes first and "level" second.
  const std::string stale = left[0];
  EXPECT_EQ(stale.substr(0, 11), ".level.tmp-") << stale;
  // The prefix ".level.tmp-" has 11 characters, which leaves six for the suffix.
  EXPECT_EQ(stale.size(), 17u) << stale;

  // Names that only look alike stay: they are not this save's.
  const std::vector<std::string> others = {".level.tmp-abc", ".level.tmp-ABCDEF",
                                           "level.tmp-abc123", ".other.tmp-abc123",
                                           ".level.tmp-abc1234"};
  // Each differs from the temporary's form in one way: a suffix of three, upper-case letters, no
  // leading dot, another file's name, a suffix of seven.
  for (const std::string& name : others) put(path(name), {1});
  // This one does fit the form, so the next save must remove it together with the one the killed
  // child left.
  put(path(".level.tmp-zz9zz9"), {2});
  writeFileAtomically(target, Bytes{1, 2});
  EXPECT_EQ(contents(target), (Bytes{1, 2}));
  std::vector<std::string> expected = others;
  expected.push_back("level");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
}

// Installed under a system folder, the programs run in the player's folder and read what it
// lacks from the installed data (NIBBLOT2_DATA): a bare name only, the player's own file first,
// and every write still lands in the player's folder.
class ReadFallbackTest : public InScratchDirTest {};

TEST_F(ReadFallbackTest, ABareNameMissingHereIsReadFromTheInstalledData) {
  const std::string installed = path("installed");
  fs::create_directory(installed);
  put(installed + "/SCREEN.CEL", {1, 1});
  put(installed + "/NIBBLOT.VEL", {2, 2});
  put(installed + "/folder", {3, 3});
  put("NIBBLOT.VEL", {9});
  fs::create_directory("folder");
  struct Case {
    const char* variable;  // nullptr: unset
    std::string name;
    Bytes read;  // empty: missing, with `code`
    int code;
  } cases[] = {
      {"installed", "SCREEN.CEL", {1, 1}, 0},
      {"installed/", "SCREEN.CEL", {1, 1}, 0},
      {"installed", "NIBBLOT.VEL", {9}, 0},  // the player's own comes first
      {"installed", "./SCREEN.CEL", {}, ENOENT},
      {"installed", "folder", {}, EISDIR},  // something is here: no fallback
      {"installed", "missing", {}, ENOENT},
      {"", "SCREEN.CEL", {}, ENOENT},
      {nullptr, "SCREEN.CEL", {}, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.variable ? c.variable : "(unset)") << " " << c.name);
    std::optional<ScopedEnv> env;
    if (c.variable != nullptr) {
      env.emplace("NIBBLOT2_DATA", *c.variable ? path(c.variable) : "");
    } else {
      ::unsetenv("NIBBLOT2_DATA");
    }
    EXPECT_EQ(canOpenForReading(c.name), c.code == 0);
    if (c.code == 0) {
      InputFile file(c.name);
      Bytes got(c.read.size());
      file.read(got.data(), got.size());
      EXPECT_EQ(got, c.read);
      EXPECT_EQ(file.size(), c.read.size());
    } else {
      RuntimeError e = errorOf([&] { InputFile file(c.name); });
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.file, c.name);
    }
  }
}

TEST_F(ReadFallbackTest, WritesGoToThePlayersFolderAndLeaveTheInstalledDataAlone) {
  const std::string installed = path("installed");
  fs::create_directory(installed);
  put(installed + "/SCREEN.CEL", {1, 1});
  put(installed + "/dos.fnt", Bytes(64, 4));
  ScopedEnv env("NIBBLOT2_DATA", installed);
  writeFileAtomically("SCREEN.CEL", Bytes{7, 7, 7});
  EXPECT_EQ(contents("SCREEN.CEL"), (Bytes{7, 7, 7}));
  EXPECT_EQ(contents(installed + "/SCREEN.CEL"), (Bytes{1, 1}));
  // The font is written over in place: one missing here is refused, not made from the installed.
  EXPECT_EQ(errorOf([] { overwriteFileStart("dos.fnt", Bytes(16, 5)); }).code, ENOENT);
  EXPECT_FALSE(fs::exists("dos.fnt"));
  EXPECT_EQ(contents(installed + "/dos.fnt"), Bytes(64, 4));
}

}  // namespace
}  // namespace nib
