// SPDX-License-Identifier: GPL-2.0-or-later
// The file services' Windows form, run under Wine: what opens, what a save leaves behind when it
// goes through and when it fails, read-only files, files of several names, stale temporaries.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/dos_file.h"
#include "machine/runtime_error.h"

namespace nib {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class DosFileWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = fs::temp_directory_path() / ("dos-file-" + std::to_string(seed()));
    ASSERT_TRUE(fs::create_directory(folder_));
    resetFileFaults();
    resetPendingError();
  }
  void TearDown() override {
    resetFileFaults();
    for (const auto& entry : fs::directory_iterator(folder_)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder_);
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  void put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Bytes contents(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }
  // The code a call throws with, 0 when it goes through.
  template <typename Call>
  static int codeOf(Call call) {
    try {
      call();
    } catch (const RuntimeError& e) {
      return e.code;
    }
    return 0;
  }
  fs::path folder_;
};

const Bytes Old = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's', '!'};
const Bytes New = {'N', 'E', 'W'};

TEST_F(DosFileWindows, OnlyFilesOnADiskOpenAndAFolderSaysSo) {
  ASSERT_TRUE(fs::create_directory(folder_ / "folder"));
  put("file", Old);
  struct Case {
    std::string name;
    int code;
  };
  for (const Case& c : {Case{path("file"), 0}, Case{path("folder"), EISDIR},
                        Case{path("missing"), ENOENT}, Case{"NUL", ENOENT}, Case{"", ENOENT}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canOpenForReading(c.name), c.code == 0);
    EXPECT_EQ(codeOf([&] { InputFile in(c.name); }), c.code);
  }
}

TEST_F(DosFileWindows, AReadGivesTheBytesAndAShortOneSaysSo) {
  put("file", Old);
  InputFile in(path("file"));
  EXPECT_EQ(in.size(), Old.size());
  in.seek(4);
  Bytes got(6);
  in.read(got.data(), got.size());
  EXPECT_EQ(got, Bytes(Old.begin() + 4, Old.end()));
  EXPECT_EQ(codeOf([&] { in.read(got.data(), 1); }), ErrorShortRead);
}

TEST_F(DosFileWindows, ASaveReplacesTheWholeFileAndLeavesNothingBeside) {
  put("LEVELS.VEL", Old);
  writeFileAtomically(path("LEVELS.VEL"), New);
  EXPECT_EQ(contents("LEVELS.VEL"), New);
  writeFileAtomically(path("NEW.VEL"), Old);
  EXPECT_EQ(contents("NEW.VEL"), Old);
  EXPECT_EQ(names(), (std::set<std::string>{"LEVELS.VEL", "NEW.VEL"}));
  // Written over the start, the rest stays.
  overwriteFileStart(path("NEW.VEL"), New);
  Bytes expected = Old;
  std::copy(New.begin(), New.end(), expected.begin());
  EXPECT_EQ(contents("NEW.VEL"), expected);
  EXPECT_EQ(codeOf([&] { overwriteFileStart(path("missing"), New); }), ENOENT);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(DosFileWindows, AReadOnlyFileIsRefusedAndLeftAlone) {
  put("file", Old);
  ASSERT_TRUE(SetFileAttributesW((folder_ / "file").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(codeOf([&] { writeFileAtomically(path("file"), New); }), EACCES);
  EXPECT_EQ(codeOf([&] { overwriteFileStart(path("file"), New); }), EACCES);
  EXPECT_EQ(contents("file"), Old);
  EXPECT_EQ(names(), std::set<std::string>{"file"});
  ASSERT_TRUE(fs::create_directory(folder_ / "folder"));
  EXPECT_EQ(codeOf([&] { writeFileAtomically(path("folder"), New); }), EISDIR);
}

// A reader has the file open while another program saves it: with POSIX semantics the save
// replaces it and the reader goes on with the bytes it opened; without them (Wine) the save
// waits for the reader a while, then fails and leaves the file as it was and nothing beside it.
TEST_F(DosFileWindows, AnOpenReaderGetsItsBytesAndTheSaveAllOrNothing) {
  put("file", Old);
  InputFile in(path("file"));
  const int code = codeOf([&] { writeFileAtomically(path("file"), New); });
  EXPECT_TRUE(code == 0 || code == EACCES) << code;
  EXPECT_EQ(contents("file"), code == 0 ? New : Old);
  EXPECT_EQ(names(), std::set<std::string>{"file"});
  Bytes got(Old.size());
  in.read(got.data(), got.size());
  EXPECT_EQ(got, Old);
  in.close();
  writeFileAtomically(path("file"), New);
  EXPECT_EQ(contents("file"), New);
}

TEST_F(DosFileWindows, ASaveThatFailsAtAnyCallKeepsTheOldFileAndNoTemporary) {
  for (const FileCall call : {FileCall::Write, FileCall::Sync, FileCall::Rename}) {
    SCOPED_TRACE(static_cast<int>(call));
    put("file", Old);
    armFileFault({call, 1, EIO});
    EXPECT_EQ(codeOf([&] { writeFileAtomically(path("file"), New); }), EIO);
    resetFileFaults();
    EXPECT_EQ(contents("file"), Old);
    EXPECT_EQ(names(), std::set<std::string>{"file"});
  }
  put("file", Old);
  armFileFault({FileCall::Write, 1, ENOSPC});
  EXPECT_EQ(codeOf([&] { writeFileAtomically(path("file"), New); }), ErrorShortWrite);
  EXPECT_EQ(contents("file"), Old);
}

TEST_F(DosFileWindows, AFileOfSeveralNamesIsWrittenInPlaceAndAFailedWritePutsItBack) {
  put("file", Old);
  ASSERT_TRUE(CreateHardLinkW((folder_ / "link").c_str(), (folder_ / "file").c_str(), nullptr));
  writeFileAtomically(path("file"), New);
  EXPECT_EQ(contents("file"), New);
  EXPECT_EQ(contents("link"), New) << "the save split the file's names";
  put("file", Old);
  // Two bytes a write: a part of the new bytes, or all of them, went out before the failure.
  for (const FileFault fault :
       {FileFault{FileCall::Write, 2, EIO, 2}, FileFault{FileCall::Truncate, 1, EIO, 2},
        FileFault{FileCall::Sync, 1, EIO, 2}}) {
    SCOPED_TRACE(static_cast<int>(fault.call));
    armFileFault(fault);
    EXPECT_NE(codeOf([&] { writeFileAtomically(path("link"), Bytes(40, 'x')); }), 0);
    resetFileFaults();
    EXPECT_EQ(contents("file"), Old);
    EXPECT_EQ(contents("link"), Old);
  }
  EXPECT_EQ(names(), (std::set<std::string>{"file", "link"}));
}

// The child of the test below: a save in place stopped at its NIB_CHILD_CALL-th call that
// changes a file, as a kill would, eight bytes a write. Run only when the test starts it.
TEST(DosFileWindowsChild, DISABLED_SavesInPlaceUntilStopped) {
  const char* file = std::getenv("NIB_CHILD_FILE");
  const char* call = std::getenv("NIB_CHILD_CALL");
  if (file == nullptr || call == nullptr) GTEST_SKIP();
  armFileFault({FileCall::Any, std::atoi(call), 0, 8});
  writeFileAtomically(file, Bytes(20, 'n'));
}

// The exit code of this test program run as the child above, stopped at call `nth`.
DWORD runChild(const std::string& file, int nth) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) +
                      L"\" --gtest_also_run_disabled_tests "
                      L"--gtest_filter=DosFileWindowsChild.DISABLED_SavesInPlaceUntilStopped";
  SetEnvironmentVariableW(L"NIB_CHILD_FILE", fs::path(file).c_str());
  SetEnvironmentVariableW(L"NIB_CHILD_CALL", std::to_wstring(nth).c_str());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;  // none: the child's output is not the test's
  PROCESS_INFORMATION child{};
  DWORD code = 255;
  if (CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                     &child)) {
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }
  SetEnvironmentVariableW(L"NIB_CHILD_FILE", nullptr);
  SetEnvironmentVariableW(L"NIB_CHILD_CALL", nullptr);
  return code;
}

// Killed at each call in turn, the save leaves the old bytes or the new ones whole by the next
// read of its name, under both names, and the next save of it leaves nothing beside the file.
TEST_F(DosFileWindows, AnInPlaceSaveKilledAtAnyCallLeavesTheOldOrTheNewBytesWhole) {
  const Bytes newBytes(20, 'n');
  int killed = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    ASSERT_LT(nth, 100) << "the save never went through";
    put("file", Old);
    std::filesystem::remove(folder_ / "link");
    ASSERT_TRUE(CreateHardLinkW((folder_ / "link").c_str(), (folder_ / "file").c_str(), nullptr));
    const DWORD code = runChild(path("link"), nth);
    ASSERT_TRUE(code == 0 || code == 137) << code;
    Bytes read;
    {
      InputFile in(path("link"));
      read.resize(static_cast<std::size_t>(in.size()));
      in.read(read.data(), read.size());
    }
    EXPECT_TRUE(read == Old || read == newBytes) << std::string(read.begin(), read.end());
    EXPECT_EQ(contents("file"), read);
    writeFileAtomically(path("link"), New);
    EXPECT_EQ(contents("file"), New);
    EXPECT_EQ(names(), (std::set<std::string>{"file", "link"}));
    if (code == 0) break;
    ++killed;
  }
  EXPECT_GT(killed, 5);
}

TEST_F(DosFileWindows, StaleTemporariesGoButNotTheUsersFilesOrALiveSavesOne) {
  put("file", Old);
  put(".file.tmp-abc123", Old);  // a save killed part-way left it
  put(".file.tmp-abc_12", Old);  // not of the pattern: the user's
  put(".file.tmp-abc12", Old);
  HANDLE live = CreateFileW((folder_ / ".file.tmp-live00").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  writeFileAtomically(path("file"), New);
  CloseHandle(live);
  EXPECT_EQ(names(), (std::set<std::string>{"file", ".file.tmp-abc_12", ".file.tmp-abc12",
                                            ".file.tmp-live00"}));
}

// Installed under Program Files, the programs run in the player's folder and read what it lacks
// from the installed data folder the launcher names (NIBBLOT2_DATA): a bare name only, the
// player's own file first; a save lands in the player's folder.
TEST_F(DosFileWindows, ABareNameMissingHereIsReadFromTheInstalledData) {
  ASSERT_TRUE(fs::create_directory(folder_ / "installed"));
  ASSERT_TRUE(fs::create_directory(folder_ / "player"));
  put("installed\\SCREEN.CEL", Old);
  put("installed\\NIBBLOT.VEL", Old);
  put("player\\NIBBLOT.VEL", New);
  const fs::path before = fs::current_path();
  fs::current_path(folder_ / "player");
  struct Case {
    bool variable;
    std::string name;
    const Bytes* read;  // nullptr: missing
  };
  for (const Case& c : {Case{true, "SCREEN.CEL", &Old}, Case{true, "NIBBLOT.VEL", &New},
                        Case{true, ".\\SCREEN.CEL", nullptr}, Case{true, "missing", nullptr},
                        Case{false, "SCREEN.CEL", nullptr}}) {
    SCOPED_TRACE(c.name + (c.variable ? " with the folder" : " without"));
    SetEnvironmentVariableW(L"NIBBLOT2_DATA",
                            c.variable ? (folder_ / "installed").wstring().c_str() : nullptr);
    EXPECT_EQ(canOpenForReading(c.name), c.read != nullptr);
    if (c.read == nullptr) {
      EXPECT_EQ(codeOf([&] { InputFile in(c.name); }), ENOENT);
      continue;
    }
    InputFile in(c.name);
    Bytes got(c.read->size());
    in.read(got.data(), got.size());
    EXPECT_EQ(got, *c.read);
  }
  SetEnvironmentVariableW(L"NIBBLOT2_DATA", (folder_ / "installed").wstring().c_str());
  writeFileAtomically("SCREEN.CEL", New);
  EXPECT_EQ(contents("player\\SCREEN.CEL"), New);
  EXPECT_EQ(contents("installed\\SCREEN.CEL"), Old);
  SetEnvironmentVariableW(L"NIBBLOT2_DATA", nullptr);
  fs::current_path(before);
}

}  // namespace
}  // namespace nib
