// SPDX-License-Identifier: GPL-2.0-or-later
// The real leveledit in a real window against files at the edges: a FIFO where a level file or
// its font should be, a write-protected level file, one with its own mode and owner, a symlink,
// and a file size limit. The editor never hangs, says why on its input row, and leaves the file
// on disk as it should be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_copy.h"
#include "x11_session.h"

namespace nib::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char* const Title = "Nibblot 2 level editor";
constexpr int InputX = 30, InputY = 360;  // the input field, where messages show
constexpr int MessageInk = 12, FieldPaper = 23, WallColour = 1;

void writeFile(const fs::path& p, const Bytes& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

int distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
  return d;
}

class EditorFileEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    dir = copyOfDataSet("nibblot-e2e-edges-");
    // Any level file of the data set will do as "the old file" a save must keep or replace.
    oldLevels = readBytes(dir / "NIBBLOT.VEL");
    ASSERT_EQ(oldLevels.size(), 6481u);
    ASSERT_GE(readBytes(dir / "WORLD1.COL").size(), 768u);
    colour = windowColours(dir / "WORLD1.COL");
  }
  void TearDown() override { fs::remove_all(dir); }

  void launch() { x.launch(NIB_EDITOR_BINARY, dir.string(), (dir / "stdout.txt").string()); }
  void start() {
    launch();
    window = x.waitForWindow(Title, 20000);
    ASSERT_NE(window, 0u) << "no window titled \"" << Title << "\" appeared";
    ASSERT_TRUE(shownWhen([this](const Screenshot& s) { return at(s, 3, 3) == colour[25]; }))
        << "the editor screen did not appear";
  }

  // Where planar pixel (px, py) lands in the letterboxed 4:3 picture of a screenshot.
  static std::uint32_t at(const Screenshot& s, int px, int py) {
    const PictureRect p = pictureIn(s);
    return s.at(p.left + (2 * px + 1) * p.width / 1280, p.top + (2 * py + 1) * p.height / 800);
  }

  template <typename F>
  bool shownWhen(F ready) {
    for (int i = 0; i < 200; ++i) {
      last = x.grab(window);
      if (last.width > 0 && ready(last)) return true;
      usleep(50000);
    }
    return false;
  }

  int wallCells(const Screenshot& s) const {
    int n = 0;
    for (int c = 0; c < 32; ++c) {
      for (int r = 0; r < 20; ++r) n += at(s, 45 + 11 * c, 45 + 11 * r) == colour[WallColour];
    }
    return n;
  }

  // The rightmost planar column of the input row whose pixels are nearer the message's ink than
  // the field's paper (the picture is scaled, so strokes may be blended); -1 when none is.
  int messageRightEdge(const Screenshot& s) const {
    const std::uint32_t ink = colour[MessageInk], paper = colour[FieldPaper];
    for (int px = 520; px >= InputX; --px) {
      for (int py = InputY + 1; py <= InputY + 16; ++py) {
        const std::uint32_t p = at(s, px, py);
        if (distance(p, ink) < distance(p, paper)) return px;
      }
    }
    return -1;
  }
  // A message of `length` characters stands on the input row: its last character ends it.
  bool showsMessageOfLength(std::size_t length) {
    const int lastCell = InputX + 8 * static_cast<int>(length);
    return shownWhen([&](const Screenshot& s) {
      const int edge = messageRightEdge(s);
      return edge > lastCell - 8 && edge <= lastCell;
    });
  }

  void keys(std::initializer_list<const char*> names) {
    for (const char* k : names) x.typeKey(window, k);
  }
  void type(const std::string& text) {
    for (char c : text) x.typeKey(window, c == '.' ? "period" : std::string(1, c));
  }
  void nameFile(const std::string& name) {
    keys({"F4"});
    for (int i = 0; i < 20; ++i) keys({"BackSpace"});
    type(name);
    keys({"Return"});
  }
  // Every cell of level 0 a Wall, seen on the screen, so that a save writes something new.
  void fillWithWalls() {
    keys({"1", "Delete"});
    ASSERT_TRUE(shownWhen([this](const Screenshot& s) { return wallCells(s) == 640; }))
        << "the editor did not take the keys";
  }
  void quit() {
    keys({"alt+x"});
    EXPECT_EQ(x.waitForExit(20000), 0) << "the editor did not end cleanly";
  }

  // Names in the folder, sorted: what a save left behind.
  std::vector<std::string> entries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static bool isWallLevelFile(const Bytes& file) {
    return file.size() == 6481 && std::count(file.begin() + 41, file.begin() + 41 + 640, 1) == 640;
  }

  X11Session x;
  fs::path dir;
  Window window = 0;
  Screenshot last;
  Bytes oldLevels;
  std::array<std::uint32_t, 256> colour{};
};

TEST_F(EditorFileEdges, AFifoNamedForLoadingIsPassedOverAndTheEditorGoesOn) {
  ASSERT_EQ(::mkfifo((dir / "pipe.vel").c_str(), 0644), 0);
  start();
  nameFile("pipe.vel");
  keys({"F3"});  // would wait for a writer for ever
  fillWithWalls();
  EXPECT_EQ(messageRightEdge(last), -1) << "a file that is not there loads silently";
  nameFile("walls.vel");
  keys({"F2"});
  quit();
  EXPECT_TRUE(isWallLevelFile(readBytes(dir / "walls.vel")));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.vel"));
}

TEST_F(EditorFileEdges, AFifoInPlaceOfTheFontStopsTheStartNamingIt) {
  fs::remove(dir / "dos.fnt");
  ASSERT_EQ(::mkfifo((dir / "dos.fnt").c_str(), 0644), 0);
  // The editor's error output goes to a file for this start alone.
  const int saved = ::dup(2);
  const int errors = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(errors, 0);
  ::dup2(errors, 2);
  launch();
  ::dup2(saved, 2);
  ::close(saved);
  ::close(errors);
  // The error stays in the window, light grey on the top row, until a key.
  window = x.waitForWindow(Title, 20000);
  ASSERT_NE(window, 0u) << "no window";
  x.grabWhen(window, [](const Screenshot& s) {
    return countPixels(s, textArea(s, 0, 0, 40, 1), [](std::uint32_t c) {
             const std::uint32_t r = c >> 16, g = c >> 8 & 0xFF, b = c & 0xFF;
             return r > 150 && r == g && g == b;
           }) > 200;
  });
  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(20000), 2) << "the start waited on the FIFO or went on";
  std::ifstream in(dir / "stderr.txt");
  const std::string said(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(said.find("Runtime error 2: open dos.fnt: No such file or directory"),
            std::string::npos)
      << said;
  EXPECT_TRUE(fs::is_fifo(dir / "dos.fnt"));
}

TEST_F(EditorFileEdges, AWriteProtectedLevelFileIsNotSavedAndStaysAsItWas) {
  writeFile(dir / "locked.vel", oldLevels);
  ASSERT_EQ(::chmod((dir / "locked.vel").c_str(), 0444), 0);  // no write bit: root is held too
  start();
  fillWithWalls();
  nameFile("locked.vel");
  keys({"F2"});
  EXPECT_TRUE(showsMessageOfLength(std::string("Not saved: locked.vel: Permission denied").size()))
      << "right edge of the input row's ink: " << messageRightEdge(last);
  last.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/editor-not-saved.ppm");
  // The levels are still in memory: a save under another name writes them.
  nameFile("walls.vel");
  keys({"F2"});
  quit();
  EXPECT_EQ(readBytes(dir / "locked.vel"), oldLevels);
  struct stat st;
  ASSERT_EQ(::stat((dir / "locked.vel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(isWallLevelFile(readBytes(dir / "walls.vel")));
}

TEST_F(EditorFileEdges, ASaveKeepsTheModeOwnerAndGroupOfTheOldFile) {
  writeFile(dir / "mine.vel", oldLevels);
  ASSERT_EQ(::chmod((dir / "mine.vel").c_str(), 0600), 0);
  struct stat before;
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "mine.vel").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::stat((dir / "mine.vel").c_str(), &before), 0);
  start();
  fillWithWalls();
  nameFile("mine.vel");
  keys({"F2"});
  quit();
  EXPECT_TRUE(isWallLevelFile(readBytes(dir / "mine.vel")));
  struct stat after;
  ASSERT_EQ(::stat((dir / "mine.vel").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (!root) std::printf("[ skipped ] the owner kept: only root may give the file away first\n");
}

TEST_F(EditorFileEdges, ASaveThroughASymlinkWritesItsTargetAndKeepsTheLink) {
  fs::create_directory(dir / "real");
  writeFile(dir / "real" / "levels.vel", oldLevels);
  fs::create_symlink("real/levels.vel", dir / "link.vel");
  start();
  fillWithWalls();
  nameFile("link.vel");
  keys({"F2"});
  quit();
  EXPECT_TRUE(fs::is_symlink(dir / "link.vel"));
  EXPECT_EQ(fs::read_symlink(dir / "link.vel"), "real/levels.vel");
  EXPECT_TRUE(isWallLevelFile(readBytes(dir / "real" / "levels.vel")));
  EXPECT_EQ(entries(dir / "real"), std::vector<std::string>{"levels.vel"});
}

TEST_F(EditorFileEdges, UnderAFileSizeLimitASaveFailsAndTheEditorLivesOn) {
  writeFile(dir / "levels.vel", oldLevels);
  const std::vector<std::string> before = entries(dir);
  // The limit is inherited by the editor only: it is put back at once after the start. The font
  // (4,096 bytes) still fits under it, a level file (6,481) does not.
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = 6000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  launch();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  window = x.waitForWindow(Title, 20000);
  ASSERT_NE(window, 0u);
  fillWithWalls();
  nameFile("levels.vel");
  keys({"F2"});
  EXPECT_TRUE(showsMessageOfLength(std::string("Not saved: levels.vel: file too large").size()))
      << "right edge of the input row's ink: " << messageRightEdge(last);
  quit();  // not ended by SIGXFSZ
  EXPECT_EQ(readBytes(dir / "levels.vel"), oldLevels);
  std::vector<std::string> after = entries(dir);
  std::erase(after, "stdout.txt");
  EXPECT_EQ(after, before) << "a temporary was left behind";
}

}  // namespace
}  // namespace nib::e2e
