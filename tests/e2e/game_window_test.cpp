// The real nibblotgame in a real window: the start-up title bar, a key to leave, a window close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "x11_session.h"

namespace nib::e2e {
namespace {

const char* const Title = "Nibblot 2 - Maze Madness";

struct Area {
  int x0, y0, x1, y1;  // half-open, in window pixels
};

// The part of the window a text cell range covers, inside the letterboxed 4:3 picture.
Area textArea(const Screenshot& s, int col0, int row0, int col1, int row1) {
  int w = s.width, h = s.height;
  if (w * 3 > h * 4) {
    w = h * 4 / 3;
  } else {
    h = w * 3 / 4;
  }
  const int left = (s.width - w) / 2, top = (s.height - h) / 2;
  // Stay two pixels inside the cells, clear of the blend at their edges.
  return {left + col0 * w / 80 + 2, top + row0 * h / 25 + 2, left + col1 * w / 80 - 2,
          top + row1 * h / 25 - 2};
}

template <typename F>
int countPixels(const Screenshot& s, const Area& a, F pred) {
  int n = 0;
  for (int y = a.y0; y < a.y1; ++y) {
    for (int x = a.x0; x < a.x1; ++x) n += pred(s.at(x, y)) ? 1 : 0;
  }
  return n;
}

int red(std::uint32_t p) {
  return (p >> 16) & 255;
}
int green(std::uint32_t p) {
  return (p >> 8) & 255;
}
int blue(std::uint32_t p) {
  return p & 255;
}

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    dir = std::filesystem::temp_directory_path() /
          ("nibblot-e2e-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    x.launch(NIB_GAME_BINARY, dir.string(), (dir / "stdout.txt").string());
    window = x.waitForWindow(Title, 20000);
    ASSERT_NE(window, 0u) << "no window titled \"" << Title << "\" appeared";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The first screenshot on which the program has drawn its title bar.
  Screenshot settledShot() {
    Screenshot s;
    for (int i = 0; i < 200; ++i) {
      s = x.grab(window);
      if (s.width > 0 && s.at(s.width - 20, textArea(s, 79, 0, 80, 1).y0) == 0x0000AA) break;
      usleep(50000);
    }
    return s;
  }

  std::string programOutput() {
    std::ifstream in(dir / "stdout.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  X11Session x;
  std::filesystem::path dir;
  Window window = 0;
};

TEST_F(GameWindow, StartUpScreenShowsTheTitleBarAndAKeyEndsTheProgram) {
  const Screenshot s = settledShot();
  s.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/startup-screen.ppm");
  ASSERT_GT(s.width, 0);

  // Row 0: white on blue across the whole row; letters only where the title text stands.
  const Area bar = textArea(s, 0, 0, 80, 1);
  EXPECT_EQ(
      countPixels(s, bar, [](std::uint32_t p) { return red(p) != green(p) || blue(p) < red(p); }),
      0)
      << "the title bar holds colours other than white and blue";
  const Area afterText = textArea(s, 45, 0, 80, 1);
  EXPECT_EQ(countPixels(s, afterText, [](std::uint32_t p) { return p != 0x0000AA; }), 0)
      << "the bar is not plain blue behind the title";
  const Area titleText = textArea(s, 1, 0, 44, 1);
  EXPECT_GT(countPixels(s, titleText, [](std::uint32_t p) { return red(p) > 200; }), 200)
      << "no white title letters";

  // Rows 1 to 11 are black; row 12 holds the light grey prompt at its left.
  EXPECT_EQ(countPixels(s, textArea(s, 0, 1, 80, 12), [](std::uint32_t p) { return p != 0; }), 0);
  const auto grey = [](std::uint32_t p) { return red(p) > 120 && red(p) == blue(p); };
  EXPECT_GT(countPixels(s, textArea(s, 0, 12, 19, 13), grey), 100);
  EXPECT_EQ(countPixels(s, textArea(s, 20, 12, 80, 13), [](std::uint32_t p) { return p != 0; }), 0);

  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(20000), 0);
  EXPECT_NE(programOutput().find(" Nibblot 2 - Maze Madness system operation."), std::string::npos);
}

TEST_F(GameWindow, AResizedWindowKeepsTheFourToThreePictureBetweenBlackBars) {
  settledShot();
  x.resize(window, 1200, 600);
  Screenshot s;
  for (int i = 0; i < 100; ++i) {  // until the picture has been drawn at the new size
    s = x.grab(window);
    if (s.width == 1200 && s.height == 600 && s.at(205, 5) == 0x0000AA && s.at(195, 5) == 0) break;
    usleep(50000);
  }
  s.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/resized-screen.ppm");
  ASSERT_EQ(s.width, 1200);
  ASSERT_EQ(s.height, 600);
  // The picture is 800 x 600 in the middle; the bars beside it are black.
  EXPECT_EQ(countPixels(s, {0, 0, 200, 600}, [](std::uint32_t p) { return p != 0; }), 0);
  EXPECT_EQ(countPixels(s, {1000, 0, 1200, 600}, [](std::uint32_t p) { return p != 0; }), 0);
  const Area plainBar = textArea(s, 45, 0, 80, 1);
  EXPECT_EQ(plainBar.x0, 200 + 45 * 800 / 80 + 2);
  EXPECT_EQ(countPixels(s, plainBar, [](std::uint32_t p) { return p != 0x0000AA; }), 0);
  EXPECT_GT(countPixels(s, textArea(s, 1, 0, 44, 1), [](std::uint32_t p) { return red(p) > 200; }),
            100);
}

TEST_F(GameWindow, ClosingTheWindowEndsTheProgramCleanly) {
  settledShot();
  x.requestClose(window);
  EXPECT_EQ(x.waitForExit(20000), 0);
}

}  // namespace
}  // namespace nib::e2e
