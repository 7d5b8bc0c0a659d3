// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows game in a real window under Wine, on a private Xvfb server: keys walk it from the
// start-up screen into play and out through the closing band, and the run it recorded there
// replays on the native game to the same end. The Windows editor saves a level drawn with keys
// as the native one does for the same keys, and the Windows game plays it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data_copy.h"
#include "game_screens.h"
#include "x11_session.h"

namespace nib::e2e {
namespace {

const char* const Title = "Nibblot 2 - Maze Madness";

std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The game's window, walked by keys from the start-up screen through the level-number screen
// into play on level 1, then Esc held to give it up; 0 when no window came.
Window playIntoLevelOneAndGiveUp(X11Session& x) {
  const Window window = x.waitForWindow(Title, 60000);  // Wine's first start takes a while
  EXPECT_NE(window, 0u) << "no window titled \"" << Title << "\" appeared";
  if (window == 0) return window;
  x.grabWhen(window, titleBarShown);
  x.typeKey(window, "space");
  const Screenshot number = x.grabWhen(
      window, [](const Screenshot& s) { return !titleBarShown(s) && colourCount(s) > 8; });
  EXPECT_FALSE(titleBarShown(number)) << "no level-number screen";
  x.typeKey(window, "space");
  const Screenshot play = x.grabWhen(window, mazeFadedIn());
  EXPECT_GT(colourCount(play), 12) << "play shows no maze";
  x.holdKey(window, "Escape", 200);
  return window;
}

TEST(WindowsGameWindow, KeysPlayedUnderWineRecordARunTheNativeGameReplaysToItsEnd) {
  X11Session x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  // The prefix's server, and its desktop, may still be up from a run without this display: the
  // window would go to that desktop. Its end is waited for (it ends a moment after its last
  // program).
  const std::string prefix = NIB_WINE_PREFIX;
  ASSERT_EQ(std::system(("WINEPREFIX='" + prefix + "' /usr/lib/wine/wineserver -w").c_str()), 0);
  const std::filesystem::path dir = copyOfDataSet("nibblot-wine-");
  x.setArguments({NIB_WINDOWS_GAME, "--record", "run.nibrun"});
  x.captureStderr((dir / "stderr.txt").string());
  x.launch("/usr/lib/wine/wine64", dir.string(), (dir / "stdout.txt").string(),
           {{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}});
  const Window window = playIntoLevelOneAndGiveUp(x);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(closingBandShown(x.grabWhen(window, closingBandShown))) << "no closing band";
  EXPECT_TRUE(x.waitForTitleWith(window, "press a key to close")) << x.titleOf(window);
  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(30000), 0) << contentsOf(dir / "stderr.txt");
  EXPECT_NE(contentsOf(dir / "stdout.txt").find(" Nibblot 2 - Maze Madness"), std::string::npos);

  // The native game replays what was recorded: any difference on the way stops it with one.
  const std::filesystem::path replay = copyOfDataSet("nibblot-wine-replay-");
  const std::string command = "cd '" + replay.string() + "' && '" NIB_NATIVE_GAME "' --replay '" +
                              (dir / "run.nibrun").string() + "' --headless > out.txt 2> err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << contentsOf(replay / "err.txt");
  EXPECT_EQ(contentsOf(replay / "err.txt"), "");
  const std::string out = contentsOf(replay / "out.txt");
  EXPECT_NE(out.find("replay: ticks "), std::string::npos) << out;
  EXPECT_NE(out.find(", exit 0\n"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(replay);
}

const char* const EditorTitle = "Nibblot 2 level editor";

// The editor screen is up: its background, the world's colour 25, at planar pixel (3, 3).
auto editorShown(std::uint32_t background) {
  return [background](const Screenshot& s) {
    const PictureRect p = pictureIn(s);
    return s.at(p.left + 7 * p.width / 1280, p.top + 7 * p.height / 800) == background;
  };
}

// Names the file NIBBLOT.VEL (F4) and loads it (F3), draws four wall cells in level 1's middle,
// saves (F2) and quits (Alt-X): the same keys to either editor, launched by `start` in `dir`.
template <typename Start>
std::vector<std::uint8_t> drawAndSave(X11Session& x, const std::filesystem::path& dir, Start start,
                                      int waitMs) {
  const std::uint32_t background = windowColours(dir / "WORLD1.COL")[25];
  start();
  const Window window = x.waitForWindow(EditorTitle, waitMs);
  if (window == 0) {
    ADD_FAILURE() << "no window titled \"" << EditorTitle << "\" appeared";
    return {};
  }
  EXPECT_TRUE(editorShown(background)(x.grabWhen(window, editorShown(background))))
      << "no editor screen";
  std::vector<std::string> keys = {"F4",      "shift+n", "shift+i", "shift+b", "shift+b",
                                   "shift+l", "shift+o", "shift+t", "period",  "shift+v",
                                   "shift+e", "shift+l", "Return",  "F3"};
  for (int k = 0; k < 8; ++k) keys.insert(keys.end(), {"Down", "Right"});
  keys.insert(keys.end(),
              {"1", "space", "Right", "space", "Right", "space", "Down", "space", "F2"});
  for (const std::string& k : keys) x.typeKey(window, k);
  x.typeKey(window, "alt+x");
  EXPECT_EQ(x.waitForExit(30000), 0);
  return readBytes(dir / "NIBBLOT.VEL");
}

TEST(WindowsEditorWindow, ALevelDrawnUnderWineIsSavedAsNativelyAndTheWindowsGamePlaysIt) {
  X11Session x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const std::filesystem::path native = copyOfDataSet("nibblot-edit-native-");
  const std::vector<std::uint8_t> shipped = readBytes(native / "NIBBLOT.VEL");
  const std::vector<std::uint8_t> expected = drawAndSave(
      x, native,
      [&] { x.launch(NIB_NATIVE_EDITOR, native.string(), (native / "out.txt").string()); }, 20000);
  ASSERT_EQ(expected.size(), 6481u);
  ASSERT_NE(expected, shipped) << "the native editor saved nothing new";

  const std::string prefix = NIB_WINE_PREFIX;
  ASSERT_EQ(std::system(("WINEPREFIX='" + prefix + "' /usr/lib/wine/wineserver -w").c_str()), 0);
  const std::filesystem::path dir = copyOfDataSet("nibblot-edit-wine-");
  const std::vector<std::pair<std::string, std::string>> wine = {{"WINEPREFIX", prefix},
                                                                 {"WINEDEBUG", "-all"}};
  x.setArguments({NIB_WINDOWS_EDITOR});
  const std::vector<std::uint8_t> saved = drawAndSave(
      x, dir,
      [&] { x.launch("/usr/lib/wine/wine64", dir.string(), (dir / "out.txt").string(), wine); },
      60000);
  EXPECT_EQ(saved, expected) << "the Windows editor saved other bytes for the same keys";

  // The Windows game plays that file: its level-number screen, then the maze.
  x.setArguments({NIB_WINDOWS_GAME});
  x.captureStderr((dir / "stderr.txt").string());
  x.launch("/usr/lib/wine/wine64", dir.string(), (dir / "game.txt").string(), wine);
  const Window window = playIntoLevelOneAndGiveUp(x);
  ASSERT_NE(window, 0u);
  x.grabWhen(window, closingBandShown);
  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(30000), 0) << contentsOf(dir / "stderr.txt");
  EXPECT_EQ(readBytes(dir / "NIBBLOT.VEL"), expected) << "playing changed the level file";
  std::filesystem::remove_all(native);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nib::e2e
