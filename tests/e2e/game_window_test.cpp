// SPDX-License-Identifier: GPL-2.0-or-later
// The real nibblotgame in a real window: the start-up screen, a level number, play, Esc and the
// closing band kept until a key; a resized window; a window close; the sound of a level through
// SDL's disk driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_copy.h"
#include "game_screens.h"
#include "x11_session.h"

namespace nib::e2e {
namespace {

const char* const Title = "Nibblot 2 - Maze Madness";

// The game run in a copy of the data set, so that what it writes stays out of the build.
class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    dir = copyOfDataSet("nibblot-e2e-");
  }
  void start(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    x.launch(NIB_GAME_BINARY, dir.string(), (dir / "stdout.txt").string(), environment);
    window = x.waitForWindow(Title, 20000);
    ASSERT_NE(window, 0u) << "no window titled \"" << Title << "\" appeared";
  }

  // Waits until a screenshot passes `done`; the last one taken.
  template <typename F>
  Screenshot shotWhen(F done, int timeoutMs = 20000) {
    return x.grabWhen(window, done, timeoutMs);
  }
  // The text screen's title bar has gone: the 320 x 200 mode is showing.
  static bool graphicsShown(const Screenshot& s) {
    return s.at(s.width - 20, textArea(s, 79, 0, 80, 1).y0) != 0x0000AA;
  }
  // From the start-up screen through the first level number into play; the play screenshot.
  Screenshot walkIntoPlay() {
    settledShot();
    x.typeKey(window, "space");
    const Screenshot number =
        shotWhen([](const Screenshot& s) { return graphicsShown(s) && colourCount(s) > 8; });
    number.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/level-number-screen.ppm");
    EXPECT_TRUE(graphicsShown(number)) << "no level-number screen";
    x.typeKey(window, "space");
    const Screenshot play = shotWhen(mazeFadedIn());
    play.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/play-screen.ppm");
    return play;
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

TEST_F(GameWindow, StartUpScreenShowsTheTitleBarAndThePrompt) {
  start();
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
  // Rows 1 to 3 are black; rows 4 to 6 hold the sound card, memory and loading lines; row 12
  // the light grey prompt at its left.
  EXPECT_EQ(countPixels(s, textArea(s, 0, 1, 80, 4), [](std::uint32_t p) { return p != 0; }), 0);
  const auto grey = [](std::uint32_t p) { return red(p) > 120 && red(p) == blue(p); };
  EXPECT_GT(countPixels(s, textArea(s, 0, 4, 12, 5), grey), 50) << "no \"Sound card: \"";
  EXPECT_GT(countPixels(s, textArea(s, 0, 6, 19, 7), grey), 50) << "no \"Loading graphics...\"";
  EXPECT_GT(countPixels(s, textArea(s, 0, 12, 19, 13), grey), 100);
  EXPECT_EQ(countPixels(s, textArea(s, 20, 12, 80, 13), [](std::uint32_t p) { return p != 0; }), 0);
}

TEST_F(GameWindow, KeysWalkFromTheStartIntoPlayAndEscEndsWithTheClosingBand) {
  start();
  const Screenshot play = walkIntoPlay();
  // The maze over its background: many colours over most of the picture.
  EXPECT_GT(colourCount(play), 12) << "play shows no maze";
  const Area middle = textArea(play, 8, 4, 72, 21);
  const int area = (middle.x1 - middle.x0) * (middle.y1 - middle.y0);
  EXPECT_GT(countPixels(play, middle, [](std::uint32_t p) { return p != 0; }), area / 2);
  EXPECT_EQ(x.titleOf(window), "Nibblot 2 - Maze Madness");

  x.holdKey(window, "Escape", 200);
  // The closing band stays in the window, white on blue from row 0, until a key is pressed.
  const Screenshot band = shotWhen(closingBandShown);
  band.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/closing-screen.ppm");
  EXPECT_GT(countPixels(band, textArea(band, 1, 1, 25, 2),
                        [](std::uint32_t p) { return red(p) > 200 && blue(p) > 200; }),
            100)
      << "no closing band in the window";
  // Only the title says that a key closes it; the screen stays as the game left it.
  EXPECT_TRUE(x.waitForTitleWith(window, "Nibblot 2 - Maze Madness - press a key to close"))
      << x.titleOf(window);
  usleep(1000000);
  EXPECT_TRUE(x.running()) << "the closing band did not wait for a key";
  EXPECT_EQ(programOutput(), "") << "the band reached standard output while still shown";
  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(20000), 0);
  const std::string out = programOutput();
  EXPECT_NE(out.find(" Nibblot 2 - Maze Madness"), std::string::npos) << out;
  std::string rule;
  for (int i = 0; i < 47; ++i) rule += "\u2500";
  EXPECT_NE(out.find(rule), std::string::npos) << "no line of 47 \u2500 in the closing band";
  EXPECT_EQ(out.find("system operation"), std::string::npos) << "the start-up screen was left";
}

TEST_F(GameWindow, ALevelPlaysItsSoundAndMusicThroughTheAudioDevice) {
  const std::string audio = (dir / "audio.raw").string();
  start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}});
  walkIntoPlay();
  const std::uintmax_t playStart = std::filesystem::file_size(audio);
  // Two seconds of play written to the device, the part read below.
  const std::uintmax_t playBytes = 48000 * 2 * 2;
  for (int waited = 0; waited < 20000; waited += 50) {
    if (std::filesystem::file_size(audio) >= playStart + playBytes) break;
    usleep(50000);
  }
  x.holdKey(window, "Escape", 200);
  shotWhen(closingBandShown);  // a key counts only once the band waits for it
  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(20000), 0);

  // Signed 16-bit mono: the part written while the level played is far from silent.
  std::ifstream in(audio, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(playStart));
  std::vector<std::int16_t> samples(48000 * 2);
  in.read(reinterpret_cast<char*>(samples.data()),
          static_cast<std::streamsize>(samples.size() * 2));
  samples.resize(static_cast<std::size_t>(in.gcount() / 2));
  ASSERT_GT(samples.size(), 48000u / 2) << "less than half a second was recorded in play";
  double energy = 0;
  for (std::int16_t v : samples) energy += static_cast<double>(v) * v;
  EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 300.0)
      << "the level was silent";
}

TEST_F(GameWindow, AResizedWindowKeepsTheFourToThreePictureBetweenBlackBars) {
  start();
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
  start();
  settledShot();
  x.requestClose(window);
  EXPECT_EQ(x.waitForExit(20000), 0);
  EXPECT_NE(programOutput().find(" Nibblot 2 - Maze Madness\n"), std::string::npos)
      << "the closing band";
}

}  // namespace
}  // namespace nib::e2e
