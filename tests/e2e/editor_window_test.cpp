// SPDX-License-Identifier: GPL-2.0-or-later
// The real leveledit in a real window: a level built with keys, saved with F2 and checked byte by
// byte after Alt-X; then loaded back with F3 in a second run and seen on the screen.
#include <gtest/gtest.h>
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

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // The editor runs in the data directory and writes there (its font, the saved levels).
    dir = copyOfDataSet("nibblot-e2e-editor-");
    ASSERT_GE(readBytes(dir / "WORLD1.COL").size(), 768u);
    colour = windowColours(dir / "WORLD1.COL");
  }
  void TearDown() override { fs::remove_all(dir); }

  void start() {
    x.launch(NIB_EDITOR_BINARY, dir.string(), (dir / "stdout.txt").string());
    window = x.waitForWindow(Title, 20000);
    ASSERT_NE(window, 0u) << "no window titled \"" << Title << "\" appeared";
  }

  // Where planar pixel (px, py) lands in the letterboxed 4:3 picture of a screenshot.
  static std::uint32_t at(const Screenshot& s, int px, int py) {
    const PictureRect p = pictureIn(s);
    return s.at(p.left + (2 * px + 1) * p.width / 1280, p.top + (2 * py + 1) * p.height / 800);
  }

  // How many of the 640 maze cells show `rgb` at their centre.
  static int cellsShowing(const Screenshot& s, std::uint32_t rgb) {
    int n = 0;
    for (int c = 0; c < 32; ++c) {
      for (int r = 0; r < 20; ++r) n += at(s, 45 + 11 * c, 45 + 11 * r) == rgb ? 1 : 0;
    }
    return n;
  }

  // The first screenshot for which `ready` holds, or the last one taken.
  template <typename F>
  Screenshot shotWhen(F ready) {
    return x.grabWhen(window, ready);
  }
  Screenshot editorScreen() {
    // The background of the editor screen in the world's colour 25.
    return shotWhen([this](const Screenshot& s) { return at(s, 3, 3) == colour[25]; });
  }

  void keys(std::initializer_list<const char*> names) {
    for (const char* k : names) x.typeKey(window, k);
  }
  void type(const std::string& text) {
    for (char c : text) x.typeKey(window, c == '.' ? "period" : std::string(1, c));
  }

  X11Session x;
  fs::path dir;
  Window window = 0;
  std::array<std::uint32_t, 256> colour{};
};

TEST_F(EditorWindow, ALevelBuiltWithKeysIsSavedAndLoadsBackInASecondRun) {
  ASSERT_NE(colour[1], colour[25]);
  start();
  Screenshot s = editorScreen();
  ASSERT_EQ(at(s, 3, 3), colour[25]) << "the editor screen did not appear";
  EXPECT_EQ(cellsShowing(s, colour[1]), 0);

  keys({"1", "Delete"});  // every cell of level 0 a Wall
  keys({"F5", "BackSpace", "4", "Return"});
  keys({"F4"});
  type("levels.vel");
  keys({"Return", "F2"});
  s = shotWhen([this](const Screenshot& shot) { return cellsShowing(shot, colour[1]) == 640; });
  s.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/editor-walls.ppm");
  EXPECT_EQ(cellsShowing(s, colour[1]), 640) << "the wall symbols";
  keys({"alt+x"});
  ASSERT_EQ(x.waitForExit(20000), 0);

  const Bytes file = readBytes(dir / "levels.vel");
  ASSERT_EQ(file.size(), 6481u);
  const std::string header = "NIBBLOT 2 - MAZE MADNESS. Level file.";
  EXPECT_EQ(std::string(file.begin(), file.begin() + 37), header);
  EXPECT_EQ(Bytes(file.begin() + 37, file.begin() + 41), (Bytes{0x1A, 0, 0, 0}));
  for (int level = 0; level < 10; ++level) {
    const auto record = file.begin() + 41 + 644 * level;
    const std::uint8_t cell = level == 0 ? 1 : 0;
    EXPECT_EQ(std::count(record, record + 640, cell), 640) << "maze of level " << level;
    const Bytes counts = level == 0 ? Bytes{4, 0, 0, 0} : Bytes{0, 0, 0, 0};
    EXPECT_EQ(Bytes(record + 640, record + 644), counts) << "counts of level " << level;
  }

  // The second run starts empty and shows the walls once F3 has loaded the file.
  start();
  s = editorScreen();
  EXPECT_EQ(cellsShowing(s, colour[1]), 0) << "nothing is loaded by itself";
  keys({"F4"});
  type("levels.vel");
  keys({"Return", "F3"});
  s = shotWhen([this](const Screenshot& shot) { return cellsShowing(shot, colour[1]) == 640; });
  s.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/editor-loaded.ppm");
  EXPECT_EQ(cellsShowing(s, colour[1]), 640);
  keys({"alt+x"});
  EXPECT_EQ(x.waitForExit(20000), 0);
  EXPECT_EQ(readBytes(dir / "levels.vel"), file) << "loading leaves the file as it was";
}

// F1 lays the help panel over the whole screen, where the editor shows its background at the
// top left; the next key brings the editor screen back.
TEST_F(EditorWindow, F1ShowsTheHelpAndAKeyReturnsToTheEditor) {
  ASSERT_NE(colour[23], colour[25]);
  start();
  Screenshot s = editorScreen();
  ASSERT_EQ(at(s, 20, 20), colour[25]);
  keys({"F1"});
  s = shotWhen([this](const Screenshot& shot) { return at(shot, 20, 20) == colour[23]; });
  s.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/editor-help.ppm");
  EXPECT_EQ(at(s, 20, 20), colour[23]) << "the help panel";
  EXPECT_EQ(at(s, 3, 3), colour[25]);
  keys({"space"});
  s = shotWhen([this](const Screenshot& shot) { return at(shot, 20, 20) == colour[25]; });
  EXPECT_EQ(at(s, 20, 20), colour[25]) << "back on the editor screen";
  keys({"alt+x"});
  EXPECT_EQ(x.waitForExit(20000), 0);
}

}  // namespace
}  // namespace nib::e2e
