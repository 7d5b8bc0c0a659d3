// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows game in a real window under Wine, on a private Xvfb server: keys walk it from the
// start-up screen into play and out through the closing band, and the run it recorded there
// replays on the native game to the same end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
  // Wine's first start of a program takes a while.
  const Window window = x.waitForWindow(Title, 60000);
  ASSERT_NE(window, 0u) << "no window titled \"" << Title << "\" appeared";
  x.grabWhen(window, titleBarShown);
  x.typeKey(window, "space");
  const Screenshot number = x.grabWhen(
      window, [](const Screenshot& s) { return !titleBarShown(s) && colourCount(s) > 8; });
  EXPECT_FALSE(titleBarShown(number)) << "no level-number screen";
  x.typeKey(window, "space");
  const Screenshot play = x.grabWhen(window, mazeFadedIn());
  EXPECT_GT(colourCount(play), 12) << "play shows no maze";
  x.holdKey(window, "Escape", 200);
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

}  // namespace
}  // namespace nib::e2e
