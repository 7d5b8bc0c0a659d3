// The whole editor program on the headless backend, in a copy of the data set: start-up with the
// world and the font file, the command loop, Alt-X back to the text mode; a missing "dos.fnt"
// stops it while the text screen still shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/editor_main.h"
#include "editor_fixture.h"
#include "machine/runner.h"
#include "screen/palette.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

class EditorProgram : public EditorFileTest {
 protected:
  void SetUp() override {
    EditorFileTest::SetUp();
    for (const auto& e : fs::directory_iterator(NIB_DATA_DIR)) {
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
  }
  ProgramOutcome runMain(HeadlessBackend& b) { return runProgram(b, EditorMain); }
};

TEST_F(EditorProgram, StartsOnTheEditorScreenAndAltXLeavesInTextMode) {
  HeadlessBackend b;
  const auto send = [&b](const KeyBytes& k) { b.bytesOnWait(k); };
  send(typeChar('1'));
  send(tapGrey(scan::Delete));
  send(withAlt(scan::X));
  b.bytesOnWait({0x39, 0xB9});  // never read: the editor has ended
  const ProgramOutcome out = runMain(b);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_TRUE(out.error.empty()) << out.error;
  EXPECT_TRUE(out.endedInText);

  // The last frame shown is the editor with the world's colours and the filled maze.
  const ShownFrame& shown = b.lastPresented();
  ASSERT_EQ(shown.mode, VideoMode::Planar);
  Palette world;
  {
    std::ifstream in("WORLD1.COL", std::ios::binary);
    in.read(reinterpret_cast<char*>(world.data()), world.size());
  }
  EXPECT_EQ(shown.dac, world);
  EXPECT_EQ(shown.memory[static_cast<std::size_t>(45 * 640 + 45)], 1) << "the wall symbol";
  EXPECT_EQ(shown.memory[0], 25);
  EXPECT_EQ(contents("dos.fnt"), contents(std::string(NIB_DATA_DIR) + "/dos.fnt"));
}

TEST_F(EditorProgram, AMissingFontFileStopsTheStartInTextMode) {
  fs::remove("dos.fnt");
  HeadlessBackend b;
  const ProgramOutcome out = runMain(b);
  EXPECT_EQ(out.exitCode, ENOENT);
  EXPECT_EQ(out.error, "Runtime error 2: open dos.fnt: No such file or directory");
  EXPECT_TRUE(out.endedInText);
  EXPECT_FALSE(fs::exists("dos.fnt")) << "the file is not made";
}

TEST_F(EditorProgram, ClosingTheWindowEndsTheEditorAsAltXDoes) {
  HeadlessBackend b;
  b.bytesOnWait(typeChar('1'));
  b.requestQuit();
  const ProgramOutcome out = runMain(b);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_TRUE(out.endedInText);
}

}  // namespace
}  // namespace nib
