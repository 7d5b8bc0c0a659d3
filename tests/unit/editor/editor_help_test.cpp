// SPDX-License-Identifier: GPL-2.0-or-later
// F1: the help screen lists every key from the key tables, and any key puts the editor screen
// back as it was without acting as a command.
#include "editor/editor_help.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "editor_fixture.h"

namespace nib {
namespace {

using Planes = decltype(Display::planes);

using EditorHelp = EditorTest;

TEST_F(EditorHelp, F1ShowsTheKeysAndAnyKeyLeavesTheEditorUntouched) {
  const auto editing = [this] {
    press(tapGrey(scan::Right));
    press(tapGrey(scan::Insert));
    press(typeChar('3'));
    press(tapGrey(scan::Down));
  };
  editing();
  const EditorState plain = run();
  const Planes withoutHelp = machine.display.planes;

  resetAll();
  editing();
  press(tap(scan::F1));
  bool helpShown = false;
  backend.onBlockedWait([&] {
    if (helpShown) return;
    helpShown = true;
    // What the window shows while the help waits for its key.
    EXPECT_TRUE(textAt(HelpKeysLeft, 16, "Nibblot 2 level editor: the keys", ColourNameText,
                       ColourBackground));
    std::uint16_t y = HelpFirstLineTop;
    for (const HelpLine& line : editorHelpLines()) {
      EXPECT_TRUE(textAt(HelpKeysLeft, y, line.keys, ColourLabelOn, 23));
      EXPECT_TRUE(textAt(HelpWhatLeft, y, std::string(line.what), ColourText, 23));
      y = static_cast<std::uint16_t>(y + HelpLineHeight);
    }
    // A key that is a command everywhere else: here it only ends the help.
    press(tapGrey(scan::Up));
  });
  const EditorState helped = run();
  EXPECT_TRUE(helpShown);
  EXPECT_TRUE(machine.display.planes == withoutHelp) << "the editor screen came back as it was";
  EXPECT_EQ(helped.cursorY, plain.cursorY) << "the key that ended the help moved nothing";
  EXPECT_EQ(helped.drawMode, plain.drawMode);
}

TEST(EditorHelpLines, EveryKeyOnceInLinesThatFitThePanel) {
  const std::vector<HelpLine> lines = editorHelpLines();
  std::set<std::string> named;
  for (const EditorKey& key : editorKeys()) named.insert(std::string(key.name));
  std::string all;
  for (const HelpLine& line : lines) {
    SCOPED_TRACE(line.keys);
    EXPECT_LT(line.keys.size(), (HelpWhatLeft - HelpKeysLeft) / 8u) << "keys run into the text";
    EXPECT_LE(HelpWhatLeft + 8 * line.what.size(), HelpRight);
    all += ", " + line.keys;
  }
  all += ", ";
  // Runs are shown shortened; everything else by its own name.
  for (const char* run : {", 0 to 9, ", ", Alt-0 to Alt-9, "}) {
    EXPECT_NE(all.find(run), std::string::npos) << run;
  }
  for (const std::string& name : named) {
    const bool inRun = (name.size() == 1 && name[0] >= '0' && name[0] <= '9') ||
                       (name.size() == 5 && name.starts_with("Alt-") && std::isdigit(name[4]));
    if (!inRun) {
      EXPECT_NE(all.find(", " + name + ", "), std::string::npos) << name;
    }
  }
  EXPECT_EQ(all.find(", T, T,"), std::string::npos) << "a key with and without Shift is one key";
  // The title, the lines and the closing line inside the panel.
  EXPECT_LE(HelpFirstLineTop + HelpLineHeight * (lines.size() + 1) + 4u, HelpBottom);
}

}  // namespace
}  // namespace nib
