// SPDX-License-Identifier: GPL-2.0-or-later
// The edges around play, with the real programs: no display at all, a missing data file shown in
// the window until a key, a machine without sound, and Alt+Enter on an X server without a window
// manager (Xvfb has none).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data_copy.h"
#include "x11_session.h"

namespace nib::e2e {
namespace {

namespace fs = std::filesystem;

const char* const GameTitle = "Nibblot 2 - Maze Madness";
const char* const EditorTitle = "Nibblot 2 level editor";
constexpr std::uint32_t TextBlue = 0x0000AA;

bool lit(std::uint32_t p) {
  return p != 0;
}
// Light grey text: red, green and blue alike and bright.
bool grey(std::uint32_t p) {
  const std::uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return r > 120 && r == g && g == b;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A copy of the data set per test, so that files can be taken away.
class WindowEdges : public ::testing::Test {
 protected:
  void SetUp() override { dir = copyOfDataSet("nibblot-edges-"); }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

// Runs a program with no display named at all; its exit code, or -1 when it did not end in time.
int runWithoutDisplay(const std::string& binary, const fs::path& workDir, const fs::path& err) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("XDG_RUNTIME_DIR");  // as over ssh, or on a machine without a desktop
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int waited = 0; waited < 15000; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST_F(WindowEdges, WithoutADisplayBothProgramsStopAtOnceAndSayWhy) {
  for (const char* binary : {NIB_GAME_BINARY, NIB_EDITOR_BINARY}) {
    SCOPED_TRACE(binary);
    const fs::path err = dir / "stderr.txt";
    const int code = runWithoutDisplay(binary, dir, err);
    EXPECT_GT(code, 0) << "no error exit (-1: still running after 15 s)";
    // The reason alone: no complaint of the libraries SDL tried on the way.
    EXPECT_EQ(fileText(err), "Cannot open the window: no display (DISPLAY is not set)\n");
  }
}

TEST_F(WindowEdges, AMissingFileIsShownInTheWindowUntilAKey) {
  struct Row {
    const char* binary;
    const char* title;
    const char* removed;
    int errorRow;  // below what the program had written
  } rows[] = {
      {NIB_GAME_BINARY, GameTitle, "SCREEN.CEL", 7},
      {NIB_EDITOR_BINARY, EditorTitle, "WORLD1.PMP", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.removed);
    X11Session x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    fs::remove(dir / r.removed);
    x.captureStderr((dir / "stderr.txt").string());
    x.launch(r.binary, dir.string(), (dir / "stdout.txt").string());
    const Window w = x.waitForWindow(r.title, 20000);
    ASSERT_NE(w, 0u) << "no window";

    const Screenshot s = x.grabWhen(w, [&r](const Screenshot& shot) {
      return countPixels(shot, textArea(shot, 0, r.errorRow, 30, r.errorRow + 1), grey) > 200;
    });
    s.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/error-screen.ppm");
    EXPECT_GT(countPixels(s, textArea(s, 0, r.errorRow, 30, r.errorRow + 1), grey), 200)
        << "no error line in the window";
    // Below it only the cursor, at the start of the next row.
    EXPECT_EQ(countPixels(s, textArea(s, 1, r.errorRow + 1, 80, r.errorRow + 2), lit), 0);
    EXPECT_EQ(countPixels(s, textArea(s, 0, r.errorRow + 2, 80, 25), lit), 0);
    EXPECT_TRUE(x.waitForTitleWith(w, std::string(r.title) + " - press a key to close"))
        << x.titleOf(w);
    usleep(1000000);
    EXPECT_TRUE(x.running()) << "the error screen did not wait for a key";

    x.typeKey(w, "space");
    EXPECT_EQ(x.waitForExit(20000), 2);
    EXPECT_NE(fileText(dir / "stderr.txt")
                  .find(std::string("Runtime error 2: open ") + r.removed +
                        ": No such file or directory\n"),
              std::string::npos);
    EXPECT_EQ(fileText(dir / "stdout.txt").find("Runtime error"), std::string::npos)
        << "the error line belongs to standard error only";
    for (const auto& e : fs::directory_iterator(NIB_DATA_DIR)) {
      if (e.path().filename() == r.removed) fs::copy_file(e.path(), dir / r.removed);
    }
  }
}

// A player's machine without a sound card: SDL probes every sound driver and alsa-lib complains
// about the card it cannot find, which a player cannot act on. Standard error holds the
// program's own error and nothing else.
TEST_F(WindowEdges, WithoutASoundCardStandardErrorHoldsOnlyTheProgramsOwnError) {
  struct Row {
    const char* binary;
    const char* title;
    const char* removed;
  } rows[] = {
      {NIB_GAME_BINARY, GameTitle, "SCREEN.CEL"},
      {NIB_EDITOR_BINARY, EditorTitle, "WORLD1.PMP"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.binary);
    X11Session x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    fs::remove(dir / r.removed);
    x.captureStderr((dir / "stderr.txt").string());
    // Every sound driver SDL has, not the tests' silent one.
    x.launch(r.binary, dir.string(), (dir / "stdout.txt").string(), {{"SDL_AUDIODRIVER", ""}});
    const Window w = x.waitForWindow(r.title, 20000);
    ASSERT_NE(w, 0u) << "no window";
    x.grabWhen(w, [](const Screenshot& shot) {
      return countPixels(shot, textArea(shot, 0, 0, 80, 25), grey) > 200;
    });
    x.typeKey(w, "space");
    EXPECT_EQ(x.waitForExit(20000), 2);
    EXPECT_EQ(fileText(dir / "stderr.txt"),
              std::string("Runtime error 2: open ") + r.removed + ": No such file or directory\n");
    for (const auto& e : fs::directory_iterator(NIB_DATA_DIR)) {
      if (e.path().filename() == r.removed) fs::copy_file(e.path(), dir / r.removed);
    }
  }
}

// Waits for a screenshot of the given size on which the start-up screen is drawn at that size:
// the title bar's blue reaches the picture's right edge, the prompt sits on row 12.
Screenshot startUpScreenAt(X11Session& x, Window w, int width, int height) {
  Screenshot s;
  for (int i = 0; i < 200; ++i) {
    s = x.grab(w);
    if (s.width == width && s.height == height) {
      const PictureRect p = pictureIn(s);
      if (s.at(p.left + p.width - 3, textArea(s, 79, 0, 80, 1).y0) == TextBlue &&
          countPixels(s, textArea(s, 0, 12, 19, 13), grey) > 100)
        break;
    }
    usleep(50000);
  }
  return s;
}

// The whole 4:3 picture shows: the bar ends at the picture's edges, the rows below the prompt and
// the bars outside the picture are black.
void expectWholePicture(const Screenshot& s) {
  const PictureRect p = pictureIn(s);
  const int barY = textArea(s, 0, 0, 1, 1).y0;
  EXPECT_EQ(s.at(p.left + 2, barY), TextBlue) << "the bar's left end is cut off";
  EXPECT_EQ(s.at(p.left + p.width - 3, barY), TextBlue) << "the bar's right end is cut off";
  if (p.left > 0) {
    EXPECT_EQ(s.at(p.left - 1, barY), 0u);
  }
  EXPECT_EQ(countPixels(s, {0, 0, s.width, p.top}, lit), 0);
  EXPECT_EQ(countPixels(s, {0, p.top + p.height, s.width, s.height}, lit), 0);
  EXPECT_GT(countPixels(s, textArea(s, 0, 12, 19, 13), grey), 100) << "no prompt on row 12";
  EXPECT_EQ(countPixels(s, textArea(s, 0, 13, 80, 25), lit), 0);
}

TEST_F(WindowEdges, AltEnterWithoutAWindowManagerCoversTheScreenAndComesBack) {
  X11Session x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  x.launch(NIB_GAME_BINARY, dir.string(), (dir / "stdout.txt").string());
  const Window w = x.waitForWindow(GameTitle, 20000);
  ASSERT_NE(w, 0u);
  const Screenshot first = x.grab(w);
  const int width = first.width, height = first.height;
  ASSERT_GT(width, 0);
  ASSERT_LT(width, 1280) << "the window starts smaller than the screen";
  expectWholePicture(startUpScreenAt(x, w, width, height));

  x.typeKey(w, "alt+Return");
  const Screenshot full = startUpScreenAt(x, w, 1280, 1024);
  full.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/full-screen.ppm");
  ASSERT_EQ(full.width, 1280) << "full screen did not cover the screen";
  ASSERT_EQ(full.height, 1024);
  expectWholePicture(full);

  x.typeKey(w, "alt+Return");
  const Screenshot back = startUpScreenAt(x, w, width, height);
  ASSERT_EQ(back.width, width) << "the second Alt+Enter did not bring the window back";
  ASSERT_EQ(back.height, height);
  expectWholePicture(back);

  x.requestClose(w);
  EXPECT_EQ(x.waitForExit(20000), 0);
}

}  // namespace
}  // namespace nib::e2e
