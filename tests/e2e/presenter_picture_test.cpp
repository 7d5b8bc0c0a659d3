// SPDX-License-Identifier: GPL-2.0-or-later
// The ways the window presents frames (NIBBLOT_PRESENTER: the CPU into the window surface,
// OpenGL, the SDL renderer) show the same screens of the real programs, and the picture stays
// sharp and 4:3 at the usual window sizes and in full screen (Alt+Enter).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data_copy.h"
#include "x11_session.h"

namespace nib::e2e {
namespace {

namespace fs = std::filesystem;

const char* const GameTitle = "Nibblot 2 - Maze Madness";
const char* const EditorTitle = "Nibblot 2 level editor";

// Rows of a screenshot to leave out of a comparison, [from, to).
struct Band {
  int from = 0, to = 0;
};

// The largest difference of one colour channel between two screenshots of one size.
int channelDistance(const Screenshot& a, const Screenshot& b, Band skip) {
  if (a.width != b.width || a.height != b.height) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int y = static_cast<int>(i) / a.width;
    if (y >= skip.from && y < skip.to) continue;
    for (int shift : {0, 8, 16}) {
      const int d = std::abs(static_cast<int>((a.pixels[i] >> shift) & 255) -
                             static_cast<int>((b.pixels[i] >> shift) & 255));
      worst = std::max(worst, d);
    }
  }
  return worst;
}

// The closest pair of two series of shots of one screen: a blinking cursor may be caught in
// either phase.
int closestDistance(const std::vector<Screenshot>& a, const std::vector<Screenshot>& b,
                    Band skip = {}) {
  int best = 256;
  for (const Screenshot& x : a) {
    for (const Screenshot& y : b) best = std::min(best, channelDistance(x, y, skip));
  }
  return best;
}

// The start-up screen's free-memory line, which differs from run to run.
Band memoryLine(const Screenshot& s) {
  const PictureRect p = pictureIn(s);
  return {p.top + 5 * p.height / 25 - 1, p.top + 6 * p.height / 25 + 1};
}

class Presenters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    dir = copyOfDataSet("nibblot-e2e-presenters-");
  }
  void TearDown() override { fs::remove_all(dir); }

  Window start(const char* binary, const char* title, const std::string& presenter) {
    x.windowsMapped();
    x.launch(binary, dir.string(), (dir / "stdout.txt").string(),
             {{"NIBBLOT_PRESENTER", presenter}});
    const Window w = x.waitForWindow(title, 20000);
    EXPECT_NE(w, 0u) << "no window with " << presenter;
    return w;
  }
  void finish(Window w) {
    x.requestClose(w);
    EXPECT_EQ(x.waitForExit(20000), 0);
  }

  // Shots once two in a row are alike (what was drawn has settled), then a few more over half
  // a second.
  std::vector<Screenshot> settledShots(Window w, int width) {
    Screenshot last;
    for (int i = 0; i < 200; ++i) {
      usleep(100000);
      Screenshot s = x.grab(w);
      if (s.width == width && last.width == width && s.pixels == last.pixels) break;
      last = std::move(s);
    }
    std::vector<Screenshot> shots;
    for (int i = 0; i < 5; ++i) {
      shots.push_back(x.grab(w));
      usleep(110000);
    }
    return shots;
  }

  // The start-up text screen, the level-number screen and the editor's screen.
  struct Screens {
    std::vector<Screenshot> startup, levelNumber, editor;
  };
  Screens screensThrough(const std::string& presenter) {
    Screens s;
    Window w = start(NIB_GAME_BINARY, GameTitle, presenter);
    if (!w) return s;
    const int width = x.grab(w).width;
    s.startup = settledShots(w, width);
    // A window made anew once shown is one a player sees close and open again.
    EXPECT_EQ(x.windowsMapped(), 1) << presenter << ": the window was shown more than once";
    x.typeKey(w, "space");
    usleep(300000);
    s.levelNumber = settledShots(w, width);
    finish(w);
    w = start(NIB_EDITOR_BINARY, EditorTitle, presenter);
    if (!w) return s;
    s.editor = settledShots(w, x.grab(w).width);
    finish(w);
    return s;
  }

  X11Session x;
  fs::path dir;
};

TEST_F(Presenters, EveryWayShowsTheSameScreens) {
  const Screens cpu = screensThrough("cpu");
  ASSERT_FALSE(cpu.editor.empty());
  cpu.levelNumber.back().writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/level-number-cpu.ppm");
  for (const char* other : {"gl", "renderer"}) {
    SCOPED_TRACE(other);
    const Screens s = screensThrough(other);
    ASSERT_FALSE(s.editor.empty());
    s.levelNumber.back().writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/level-number-" + other +
                                  ".ppm");
    // A few levels of rounding in the blends, no more.
    EXPECT_LE(closestDistance(cpu.startup, s.startup, memoryLine(cpu.startup[0])), 4)
        << "the start-up screen";
    EXPECT_LE(closestDistance(cpu.levelNumber, s.levelNumber), 4) << "the level-number screen";
    EXPECT_LE(closestDistance(cpu.editor, s.editor), 4) << "the editor";
  }
}

// On a screen of 16 bits a pixel the window surface is not 32-bit: the CPU way draws beside it
// and copies what it drew across, so the start-up screen shows all the same.
TEST(PresentersOnAnotherDepth, TheCpuWayShowsOnA16BitScreen) {
  X11Session x(16);
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const fs::path dir = copyOfDataSet("nibblot-e2e-depth-");
  x.launch(NIB_GAME_BINARY, dir.string(), (dir / "stdout.txt").string(),
           {{"NIBBLOT_PRESENTER", "cpu"}});
  const Window w = x.waitForWindow(GameTitle, 20000);
  ASSERT_NE(w, 0u);
  // The start-up screen's title bar and text, in whatever way 16 bits hold their colours.
  const auto shown = [](const Screenshot& shot) {
    return std::count_if(shot.pixels.begin(), shot.pixels.end(),
                         [](std::uint32_t p) { return p != 0; }) > 10000;
  };
  EXPECT_TRUE(shown(x.grabWhen(w, shown, 20000))) << "the window stayed black";
  x.requestClose(w);
  EXPECT_EQ(x.waitForExit(20000), 0);
  fs::remove_all(dir);
}

// At each size: the picture fills the 4:3 rectangle in the middle and the bars are black; each
// source pixel is a whole block, with at most a blended line at each seam between two; where the
// scale is whole across, each block's columns are alike.
void expectSharpFourToThree(const Screenshot& s) {
  const PictureRect p = pictureIn(s);
  int left = s.width, right = -1, top = s.height, bottom = -1;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.at(x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(left, p.left);
  EXPECT_EQ(right, p.left + p.width - 1);
  EXPECT_EQ(top, p.top);
  EXPECT_EQ(bottom, p.top + p.height - 1);
  int columnChanges = 0, rowChanges = 0;
  bool blocksAlike = true;
  const int scaleX = p.width % 320 == 0 ? p.width / 320 : 0;
  for (int x = p.left + 1; x < p.left + p.width; ++x) {
    bool same = true;
    for (int y = p.top; y < p.top + p.height && same; ++y) same = s.at(x, y) == s.at(x - 1, y);
    columnChanges += !same;
    if (scaleX > 0 && (x - p.left) % scaleX != 0 && !same) blocksAlike = false;
  }
  for (int y = p.top + 1; y < p.top + p.height; ++y) {
    bool same = true;
    for (int x = p.left; x < p.left + p.width && same; ++x) same = s.at(x, y) == s.at(x, y - 1);
    rowChanges += !same;
  }
  EXPECT_LE(columnChanges, 2 * 319);
  EXPECT_LE(rowChanges, 2 * 199);
  EXPECT_TRUE(blocksAlike) << "columns differ inside a whole block";
}

TEST_F(Presenters, TheLevelNumberScreenStaysSharpAndFourToThreeAtEverySize) {
  for (const char* presenter : {"cpu", "gl"}) {
    SCOPED_TRACE(presenter);
    const Window w = start(NIB_GAME_BINARY, GameTitle, presenter);
    ASSERT_NE(w, 0u);
    settledShots(w, x.grab(w).width);
    x.typeKey(w, "space");
    usleep(300000);
    struct Size {
      int w, h;
    };
    for (Size size : {Size{640, 480}, Size{960, 720}, Size{1280, 960}}) {
      SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
      x.resize(w, size.w, size.h);
      const Screenshot s = settledShots(w, size.w).back();
      ASSERT_EQ(s.width, size.w);
      ASSERT_EQ(s.height, size.h);
      expectSharpFourToThree(s);
    }
    // Alt+Enter covers the whole screen (Xvfb's is 1280 x 1024), with or without a window
    // manager.
    SCOPED_TRACE("full screen");
    x.typeKey(w, "alt+Return");
    const Screenshot full = settledShots(w, 1280).back();
    full.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/full-screen-" + presenter + ".ppm");
    ASSERT_EQ(full.width, 1280);
    ASSERT_EQ(full.height, 1024);
    expectSharpFourToThree(full);
    finish(w);
  }
}

}  // namespace
}  // namespace nib::e2e
