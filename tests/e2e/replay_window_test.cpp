// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded runs and the real programs: a run recorded in the window replays identically
// headless, the window replays the golden runs, and a tampered run stops with its own code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data_copy.h"
#include "game_screens.h"
#include "x11_session.h"

namespace nib::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char* const GameTitle = "Nibblot 2 - Maze Madness";
const char* const EditorTitle = "Nibblot 2 level editor";

std::string textOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The rest of the row of tests/golden/expected.txt that starts with `prefix`.
std::string expectedRow(const std::string& prefix) {
  std::ifstream in(fs::path(NIB_GOLDEN_DIR) / "expected.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  ADD_FAILURE() << "no row " << prefix << " in expected.txt";
  return {};
}

// "size S hash H" of a file's bytes, as expected.txt gives a saved file: FNV-1a 64.
std::string sizeAndHash(const Bytes& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return "size " + std::to_string(bytes.size()) + " hash " + hex;
}

// Changes one bit of the second display check of a run file, walking its bytes as
// docs/replay-format.md lays them out; false when the file holds fewer checks.
bool changeSecondCheck(Bytes& run) {
  std::size_t at = 8 + 1;  // the magic, the version
  const auto varint = [&run, &at] {
    std::uint64_t v = 0;
    for (int shift = 0; at < run.size(); shift += 7) {
      const std::uint8_t b = run[at++];
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) break;
    }
    return v;
  };
  at += 1 + run[at];  // the program's name
  ++at;               // the flags
  const std::size_t files = run[at++];
  for (std::size_t i = 0; i < files; ++i) {
    at += 1 + run[at] + 1;  // the name, present or not
    varint();               // the size
    at += 8;                // the hash
  }
  for (int checks = 0; at < run.size();) {
    switch (varint() & 7) {
      case 0:  // a key byte
        ++at;
        break;
      case 2:  // a read of the host
        ++at;
        varint();
        break;
      case 3:
        if (++checks == 2) {
          run[at] ^= 1;
          return true;
        }
        at += 4;
        break;
      case 4:  // the end
        varint();
        at += 8;
        break;
      default:  // a quit
        break;
    }
  }
  return false;
}

class ReplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    dir = copyOfDataSet("nibblot-e2e-replay-");
  }
  void TearDown() override {
    fs::remove_all(dir);
    if (!other.empty()) fs::remove_all(other);
  }

  // Starts `binary` with `args` in `where`; its output into out.txt and err.txt there.
  void launch(const std::string& binary, const fs::path& where,
              const std::vector<std::string>& args) {
    x.setArguments(args);
    x.captureStderr((where / "err.txt").string());
    x.launch(binary, where.string(), (where / "out.txt").string());
  }
  void openWindow(const char* title) {
    window = x.waitForWindow(title, 20000);
    ASSERT_NE(window, 0u) << "no window titled \"" << title << "\" appeared";
  }
  // A headless replay in `where`: its exit code.
  int replayHeadless(const std::string& binary, const fs::path& where, const std::string& run) {
    launch(binary, where, {"--replay", run, "--headless"});
    return x.waitForExit(60000);
  }
  // The game's closing band is kept in the window until a key, after a replay too.
  void closeTheBand() {
    const Screenshot band = x.grabWhen(window, closingBandShown, 60000);
    ASSERT_GT(band.width, 0) << "the window went without a key";
    band.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/replay-closing-band.ppm");
    EXPECT_TRUE(closingBandShown(band)) << "no closing band";
    EXPECT_TRUE(x.waitForTitleWith(window, " - press a key to close")) << x.titleOf(window);
    EXPECT_TRUE(x.running()) << "the closing band did not wait for a key";
    x.typeKey(window, "space");
  }

  X11Session x;
  fs::path dir, other;
  Window window = 0;
};

TEST_F(ReplayWindow, AGameRecordedInTheWindowReplaysIdenticallyHeadless) {
  const std::string run = (dir / "game.nibrun").string();
  launch(NIB_GAME_BINARY, dir, {"--record", run});
  openWindow(GameTitle);
  x.grabWhen(window, titleBarShown);
  x.typeKey(window, "Return");
  x.grabWhen(window, [](const Screenshot& s) { return !titleBarShown(s) && colourCount(s) > 8; });
  x.typeKey(window, "Return");
  x.grabWhen(window, mazeFadedIn());
  // Presses of uneven length, so that the run holds input at times no schedule would pick.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("jitter seed " + std::to_string(seed));
  std::mt19937 jitter(seed);
  for (const char* key : {"Up", "Left", "Down", "Right", "Up"}) {
    x.holdKey(window, key, 30 + static_cast<int>(jitter() % 150));
  }
  x.holdKey(window, "Escape", 200);
  closeTheBand();
  ASSERT_EQ(x.waitForExit(20000), 0) << textOf(dir / "err.txt");

  // Exit 0 says that every check and the end matched the recording.
  EXPECT_EQ(replayHeadless(NIB_GAME_BINARY, dir, run), 0) << textOf(dir / "err.txt");
  const std::string out = textOf(dir / "out.txt");
  EXPECT_NE(out.find("replay: ticks "), std::string::npos) << out;
  EXPECT_NE(out.find(", exit 0\n"), std::string::npos) << out;
  EXPECT_EQ(textOf(dir / "err.txt"), "");
}

TEST_F(ReplayWindow, AnEditorSessionRecordedInTheWindowSavesTheSameFileReplayedHeadless) {
  const std::string run = (dir / "editor.nibrun").string();
  launch(NIB_EDITOR_BINARY, dir, {"--record", run});
  openWindow(EditorTitle);
  const std::array<std::uint32_t, 256> colour = windowColours(dir / "WORLD1.COL");
  // The editor screen's background, the world's colour 25, at the top left.
  x.grabWhen(window, [&colour](const Screenshot& s) {
    const PictureRect p = pictureIn(s);
    return s.at(p.left + 7 * p.width / 1280, p.top + 7 * p.height / 800) == colour[25];
  });
  for (const char* key :
       {"1", "Return", "Right", "Return", "Down", "Return", "3", "Left",   "Return", "F4",   "m",
        "i", "n",      "e",     "period", "v",    "e",      "l", "Return", "F2",     "alt+x"}) {
    x.typeKey(window, key);
  }
  ASSERT_EQ(x.waitForExit(20000), 0) << textOf(dir / "err.txt");
  const Bytes saved = readBytes(dir / "mine.vel");
  ASSERT_EQ(saved.size(), 6481u);

  other = copyOfDataSet("nibblot-e2e-replay-again-");
  fs::copy_file(run, other / "editor.nibrun");
  EXPECT_EQ(replayHeadless(NIB_EDITOR_BINARY, other, "editor.nibrun"), 0)
      << textOf(other / "err.txt");
  EXPECT_EQ(readBytes(other / "mine.vel"), saved) << "the replay saved another file";
}

TEST_F(ReplayWindow, TheWindowReplaysTheGoldenRuns) {
  // The editor's at its own pace (2.5 s), the game's 78 s as fast as it goes.
  launch(NIB_EDITOR_BINARY, dir, {"--replay", std::string(NIB_GOLDEN_DIR) + "/editor.nibrun"});
  EXPECT_EQ(x.waitForExit(20000), 0) << textOf(dir / "err.txt");
  EXPECT_EQ(sizeAndHash(readBytes(dir / "GOLDEN.VEL")),
            expectedRow("editor.nibrun file GOLDEN.VEL "));

  launch(NIB_GAME_BINARY, dir, {"--replay-fast", std::string(NIB_GOLDEN_DIR) + "/level01.nibrun"});
  openWindow(GameTitle);
  closeTheBand();
  EXPECT_EQ(x.waitForExit(20000), 0) << textOf(dir / "err.txt");
  EXPECT_EQ(textOf(dir / "err.txt"), "");
}

TEST_F(ReplayWindow, ATamperedRunStopsWithItsCodeAndSaysWhere) {
  Bytes run = readBytes(fs::path(NIB_GOLDEN_DIR) / "editor.nibrun");
  ASSERT_TRUE(changeSecondCheck(run));
  std::ofstream(dir / "tampered.nibrun", std::ios::binary)
      .write(reinterpret_cast<const char*>(run.data()), static_cast<std::streamsize>(run.size()));
  launch(NIB_EDITOR_BINARY, dir, {"--replay-fast", "tampered.nibrun"});
  EXPECT_EQ(x.waitForExit(20000), 70);
  const std::string err = textOf(dir / "err.txt");
  EXPECT_NE(err.find("leveledit: tampered.nibrun: the replay went another way by "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("(tick "), std::string::npos) << err;
}

}  // namespace
}  // namespace nib::e2e
