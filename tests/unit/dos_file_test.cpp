// Checked file services: reading, the error each failure reports, and saves that replace a file
// whole or not at all.
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/runtime_error.h"
#include "scratch_dir.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

// Puts files of known bytes in a scratch directory, runs the file functions on them, then compares
// the bytes, the directory's entries and the fields of the thrown RuntimeError with what is
// expected. Failures go through errorOf, which turns a throw into a value whose code, operation
// and file can be checked one by one. Two tests touch process-wide state: the umask is put back
// after the save, and the file size limit is set only in a forked child.
class DosFileTest : public ScratchDirTest {
 protected:
  // The iterator's own descriptor on the directory is counted too, so only the difference between
  // two calls means anything.
  static int openDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
  }
};

// Other exception types pass through. When nothing is thrown the failure is recorded without
// ending the test, and the caller's checks go on with a blank error of code 0.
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

TEST_F(DosFileTest, CanOpenForReadingOnlyRegularFilesThatOpen) {
  put(path("plain"), {1, 2, 3});
  put(path("locked"), {1});
  ::chmod(path("locked").c_str(), 0444);  // (root opens it anyway; read-only must suffice)
  fs::create_directory(path("folder"));

  EXPECT_TRUE(canOpenForReading(path("plain")));
  EXPECT_TRUE(canOpenForReading(path("locked")));
  EXPECT_FALSE(canOpenForReading(path("missing")));
  // Linux lets a folder be opened read-only, so a successful open alone is not enough for true.
  EXPECT_FALSE(canOpenForReading(path("folder")));
  EXPECT_FALSE(canOpenForReading(""));
  EXPECT_FALSE(canOpenForReading(path("plain") + "/below"));
}

TEST_F(DosFileTest, ReadsExactlyAndReportsAnEarlyEnd) {
  put(path("f"), {10, 20, 30, 40, 50});
  InputFile file(path("f"));
  EXPECT_EQ(file.size(), 5u);
  std::uint8_t head[3] = {};
  file.read(head, 3);
  EXPECT_EQ(Bytes(head, head + 3), (Bytes{10, 20, 30}));

  // Three of the five bytes are gone, so asking for 3 more finds only 2.
  std::uint8_t rest[3] = {};
  RuntimeError e = errorOf([&] { file.read(rest, 3); });
  EXPECT_EQ(e.code, ErrorShortRead);
  EXPECT_EQ(e.operation, "read");
  EXPECT_EQ(e.file, path("f"));
  EXPECT_STREQ(e.what(), ("Runtime error 100: read " + path("f") + ": file ends early").c_str());
  file.close();
  EXPECT_EQ(file.name(), path("f"));
}

TEST_F(DosFileTest, OpenFailuresCarryTheSystemCode) {
  fs::create_directory(path("folder"));
  struct Case {
    std::string name;
    int code;
  } cases[] = {{path("missing"), ENOENT}, {path("folder"), EISDIR}, {"", ENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeError e = errorOf([&] { InputFile file(c.name); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.operation, "open");
    EXPECT_EQ(e.file, c.name);
    EXPECT_EQ(e.reason, std::strerror(c.code));
  }
}

TEST_F(DosFileTest, NoDescriptorOutlivesItsFile) {
  put(path("f"), {1});
  const int before = openDescriptors();
  for (int i = 0; i < 50; ++i) {
    InputFile file(path("f"));
    // One byte more than the file holds, so each of the 50 turns throws with the file still open.
    std::uint8_t b[2];
    EXPECT_THROW(file.read(b, 2), RuntimeError);  // unwinding closes it
  }
  {
    InputFile closedTwice(path("f"));
    closedTwice.close();
    closedTwice.close();
  }
  EXPECT_FALSE(canOpenForReading(path("missing")));
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(DosFileTest, SaveReplacesTheWholeFileWithCreatedFilePermissions) {
  const std::string target = path("level");
  put(target, Bytes(5000, 0xAA));
  ::chmod(target.c_str(), 0400);  // the old file's mode is not carried over

  // Files are created with 0666 less the umask: 0666 & ~027 = 0640, checked below. The umask
  // belongs to the whole process, hence the restore.
  const mode_t old = ::umask(027);
  writeFileAtomically(target, Bytes{1, 2, 3});
  ::umask(old);

  EXPECT_EQ(contents(target), (Bytes{1, 2, 3}));
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), std::vector<std::string>{"level"});

  writeFileAtomically(target, {});
  EXPECT_TRUE(contents(target).empty());
}

TEST_F(DosFileTest, FailedSavesNameTheTargetAndLeaveNoTrace) {
  fs::create_directory(path("folder"));
  put(path("folder/inside"), {7, 7});
  // The missing parent fails before anything is written. The folder fails only at the rename, when
  // the new data already exists under another name and has to be removed.
  struct Case {
    std::string target;
    int code;
    const char* operation;
  } cases[] = {
      {path("nowhere/level"), ENOENT, "create"},
      {path("folder"), EISDIR, "rename"},
      {"", ENOENT, "create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RuntimeError e = errorOf([&] { writeFileAtomically(c.target, Bytes(100, 1)); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.operation, c.operation);
    EXPECT_EQ(e.file, c.target);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
  EXPECT_EQ(contents(path("folder/inside")), (Bytes{7, 7}));
}

// A file size limit makes the disk "full" part-way through the write; run in a child so the
// limit stays there.
TEST_F(DosFileTest, ShortWriteIs101AndKeepsTheOldFile) {
  const std::string target = path("level");
  const Bytes old(300, 0x5C);
  put(target, old);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Left at its default, SIGXFSZ would kill the child at the limit; ignored, the write fails
    // with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // In bytes: of the 4000 to be written at most 1000 fit.
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      writeFileAtomically(target, Bytes(4000, 0x11));
    } catch (const RuntimeError& e) {
      ::_exit(e.code == ErrorShortWrite && e.operation == "write" && e.file == target ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong error, 3: no error";
  EXPECT_EQ(contents(target), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"level"});
}

TEST_F(DosFileTest, SaveOverASymlinkReplacesTheLink) {
  put(path("real"), {1});
  fs::create_symlink(path("real"), path("link"));
  // A rename replaces the name it is given and does not follow a link there, so "real" keeps its
  // byte.
  writeFileAtomically(path("link"), Bytes{2, 2});
  EXPECT_FALSE(fs::is_symlink(path("link")));
  EXPECT_EQ(contents(path("link")), (Bytes{2, 2}));
  EXPECT_EQ(contents(path("real")), (Bytes{1}));
}

}  // namespace
}  // namespace nib
