// Saves and loads that fail, however they fail, leave the file on disk whole and the levels in
// memory as they were: a missing folder, a read-only folder, a full file system, a write cut off
// part-way, a write-protected file, a FIFO, and loads of names that are no level file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "editor_fixture.h"
#include "level/level_file.h"

namespace nib {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class EditorSaveFailures : public EditorFileTest {
 protected:
  void TearDown() override {
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) ::umount(it->c_str());
    if (fs::exists(dir / "ro")) fs::permissions(dir / "ro", fs::perms::owner_all);
    EditorFileTest::TearDown();
  }

  // A level file that is not what the editor holds, as the one already on disk.
  static Bytes oldFile() {
    LevelSet set{};
    set[0].maze.at(5, 5) = TileCracker;
    set[9].counts = {1, 2, 3, 4};
    Bytes bytes(LevelFileSize);
    std::copy(LevelFileHeader.begin(), LevelFileHeader.end(), bytes.begin());
    std::memcpy(bytes.data() + LevelFileHeaderSize, &set, sizeof set);
    return bytes;
  }

  // What those keys leave in memory, from an editor run with them alone.
  LevelSet changedLevels() {
    makeALevel();
    run();
    return theLevelSet();
  }

  // A tmpfs at `where` (made here); false where this test may not mount one.
  bool mountTmpfs(const fs::path& where, const std::string& options) {
    fs::create_directories(where);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts.push_back(where.string());
    return true;
  }

  std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

  std::vector<std::string> mounts;
};

TEST_F(EditorSaveFailures, AFailedSaveKeepsTheFileOnDiskAndTheLevelsInMemory) {
  struct Row {
    const char* what;
    const char* name;
    // Makes the failure; the reason the message must give, or empty to skip the row here.
    std::function<std::string()> prepare;
  };
  const Row rows[] = {
      {"no such folder", "nowhere/levels.vel",
       [] { return std::string("No such file or directory"); }},
      {"read-only folder", "ro/levels.vel",
       [this] {
         const fs::path ro = dir / "ro";
         if (mountTmpfs(ro, "size=64k")) {
           put("ro/levels.vel", oldFile());
           if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
             return std::string("Read-only file system");
           }
         }
         // Without the right to mount: a folder without write permission, which only binds a
         // user who is not root.
         if (::geteuid() == 0) return std::string();
         fs::create_directories(ro);
         put("ro/levels.vel", oldFile());
         fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
         return std::string("Permission denied");
       }},
      {"full file system", "full/levels.vel",
       [this] {
         if (!mountTmpfs(dir / "full", "size=16k")) return std::string();
         put("full/levels.vel", oldFile());
         // Fill what is left, a block at a time, until the file system says no.
         std::FILE* filler = std::fopen("full/filler", "wb");
         const std::vector<char> block(512, 'x');
         while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                std::fflush(filler) == 0) {
         }
         if (filler) std::fclose(filler);
         return std::string("disk full");
       }},
      {"write-protected file", "locked/levels.vel",
       [this] {
         fs::create_directory(dir / "locked");
         put("locked/levels.vel", oldFile());
         fs::permissions("locked/levels.vel", fs::perms::owner_read | fs::perms::group_read);
         return std::string("Permission denied");
       }},
      {"FIFO", "pipe/levels.vel",
       [this] {
         fs::create_directory(dir / "pipe");
         if (::mkfifo("pipe/levels.vel", 0644) != 0) return std::string();
         return std::string("not a regular file");
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string reason = r.prepare();
    if (reason.empty()) {
      std::printf("[ skipped ] %s: this user may not make the failure\n", r.what);
      continue;
    }
    const fs::path folder = fs::path(r.name).parent_path();
    const bool hadFile = fs::exists(r.name);
    const std::vector<std::string> before =
        fs::exists(folder) ? names(folder) : std::vector<std::string>{};

    const LevelSet inMemory = changedLevels();
    makeALevel();
    nameFile(r.name);
    press(tap(scan::F(2)));
    const EditorState s = run();

    EXPECT_EQ(s.message, std::string("Not saved: ") + r.name + ": " + reason);
    EXPECT_TRUE(theLevelSet() == inMemory) << "the levels in memory changed";
    EXPECT_EQ(theLevelSet()[2].maze.at(0, 0), TileWall);
    if (hadFile && fs::is_regular_file(r.name)) {
      EXPECT_EQ(contents(r.name), oldFile()) << "the file on disk is not whole";
    }
    if (fs::exists(folder)) {
      EXPECT_EQ(names(folder), before) << "a save left something behind";
    }
  }
}

// A save cut off part-way by a file size limit, in a child so that the limit stays there; the
// child reports what it found through its exit code and its error output.
TEST_F(EditorSaveFailures, AWriteCutOffPartWayKeepsTheOldFileWhole) {
  put("levels.vel", oldFile());
  const LevelSet inMemory = changedLevels();
  makeALevel();
  nameFile("levels.vel");
  press(tap(scan::F(2)));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const EditorState s = run();
    int failures = 0;
    const auto check = [&failures](bool ok, const char* what) {
      if (!ok) {
        std::fprintf(stderr, "child: %s\n", what);
        ++failures;
      }
    };
    check(s.message == "Not saved: levels.vel: file too large", s.message.c_str());
    check(theLevelSet() == inMemory, "the levels in memory changed");
    check(contents("levels.vel") == oldFile(), "the file on disk is not whole");
    check(names(dir) == std::vector<std::string>{"levels.vel"}, "a save left something behind");
    std::fflush(stderr);
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child found a fault (see its error output)";
  EXPECT_EQ(contents("levels.vel"), oldFile());
}

TEST_F(EditorSaveFailures, LoadsOfNamesThatAreNoLevelFileKeepTheLevelsInMemory) {
  fs::create_directory("adir.vel");
  put("short.vel", Bytes(LevelFileHeader.begin(), LevelFileHeader.begin() + 20));
  put("maze-too-short.mzv", Bytes(100, TileWall));
  ASSERT_EQ(::mkfifo("fifo.vel", 0644), 0);  // would wait for a writer for ever
  for (const char* name :
       {"nowhere/levels.vel", "adir.vel", "short.vel", "maze-too-short.mzv", "fifo.vel"}) {
    SCOPED_TRACE(name);
    const LevelSet inMemory = changedLevels();
    makeALevel();
    nameFile(name);
    press(tap(scan::F(3)));
    run();
    EXPECT_TRUE(theLevelSet() == inMemory) << "a failed load changed the levels";
  }
}

}  // namespace
}  // namespace nib
