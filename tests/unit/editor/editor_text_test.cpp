// The editor's text: glyphs drawn opaque from the captured font, the one-line input field, and
// the font written over the start of "dos.fnt".
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "editor_fixture.h"
#include "machine/runtime_error.h"
#include "machine/vga_font.h"
#include "scratch_dir.h"

namespace nib {
namespace {

// Gives each test a plain strip of colour 23 to draw on. editorInk and editorPaper are
// program-wide, so they are set again before every test, and a test may change them freely.
class EditorText : public EditorTest {
 protected:
  static constexpr int X = 30, Y = 360;
  void SetUp() override {
    editorInk = 10;
    editorPaper = 23;
    fillRect(0, 340, 300, 390, 23);
  }
  // Whether the text cursor's line stands at column n of the field.
  bool cursorAt(std::size_t n) const {
    // For n = 1 this checks x = 30 + 8 + 4 = 42 over rows 362 to 375. A single pixel in another
    // colour counts as no cursor.
    for (int y = Y + 2; y <= Y + 15; ++y) {
      if (px(X + 8 * static_cast<int>(n) + 4, y) != 10) return false;
    }
    return true;
  }
};

TEST_F(EditorText, GlyphsAreOpaqueInTheirCellOfEightBySixteen) {
  // Both colours differ from the strip's 23, so a pixel that still reads 23 was not drawn on.
  editorInk = 12;
  editorPaper = 3;
  drawEditorText(100, 345, "A\xDB");
  EXPECT_TRUE(textAt(100, 345, "A\xDB", 12, 3));
  EXPECT_EQ(px(100, 350), 23) << "column x is left alone";
  EXPECT_EQ(px(105, 345), 23) << "row y is left alone";
  // Drawing starts one pixel right of and below the given point: cell n covers x + 1 + 8n to x + 8
  // + 8n, rows y + 1 to y + 16. The second cell here is therefore 109 to 116 by 346 to 361.
  EXPECT_EQ(px(109, 361), 12) << "a full block fills the second cell to its corner";
  EXPECT_EQ(px(116, 346), 12);
  EXPECT_EQ(px(117, 362), 23);
}

TEST_F(EditorText, EditLineKeepsOrDropsTheEditByItsLastKey) {
  const KeyBytes enter = tap(scan::Enter), esc = tap(scan::Esc), bs = tap(scan::Backspace);
  const struct {
    const char* what;
    std::string start;
    std::vector<KeyBytes> keys;
    std::string result;
    std::string shown;
  } rows[] = {
      {"typing to the limit", "12", {typeChar('3'), enter}, "123", "123"},
      {"a key past the limit", "12", {typeChar('3'), typeChar('4'), enter}, "123", "123"},
      {"Backspace after the limit", "12", {typeChar('3'), bs, enter}, "12", "12"},
      {"Esc drops the edit", "12", {typeChar('3'), esc}, "12", "123"},
      {"Backspace on empty text", "1", {bs, bs, enter}, "", ""},
      {"function and arrow keys do nothing",
       "12",
       {tap(scan::F(1)), tapGrey(scan::Up), enter},
       "12",
       "12"},
      {"character 127 is a character", "", {held(scan::Ctrl, bs), enter}, "\x7F", "\x7F"},
      {"a longer text is cut to the limit", "abcdef", {enter}, "abc", "abc"},
      {"letters and signs as typed",
       "",
       {typeChar('$'), typeChar('F'), typeChar('f'), enter},
       "$Ff",
       "$Ff"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The keys are queued first because editLine returns only on Enter or Esc, and throws
    // ProgramQuit if they run out.
    for (const KeyBytes& k : row.keys) press(k);
    std::string text = row.start;
    editLine(X, Y, text, 3);
    // Result and picture are checked apart because Esc restores the string but not the screen:
    // "12" comes back while "123" stays shown.
    EXPECT_EQ(text, row.result);
    // What is shown stays, with a blank where the cursor was.
    EXPECT_TRUE(textAt(X, Y, row.shown + " ", 10, 23));
    // Wipes the field so that the next row cannot match pixels left by this one.
    fillRect(0, 340, 300, 390, 23);
  }
}

TEST_F(EditorText, TheTextCursorFollowsTheEndAndHidesAtTheLimit) {
  std::string text = "12";
  press(typeChar('3'));
  // The throw freezes the field in mid-edit, before the final blank covers the cursor.
  EXPECT_THROW(editLine(X, Y, text, 3), ProgramQuit);  // the keys run out mid-edit
  EXPECT_TRUE(textAt(X, Y, "123", 10, 23));
  EXPECT_FALSE(cursorAt(3)) << "no cursor once the field is full";

  fillRect(0, 340, 300, 390, 23);
  press(tap(scan::Backspace));
  // The abandoned edit never reached text, so this one starts from "12" again and Backspace leaves
  // "1", with the cursor at column 1.
  EXPECT_THROW(editLine(X, Y, text, 3), ProgramQuit);
  EXPECT_TRUE(cursorAt(1));
  EXPECT_FALSE(cursorAt(2));
  EXPECT_EQ(px(X + 8 * 1 + 4, Y + 1), 23) << "the cursor line starts at row 2";
  EXPECT_EQ(text, "12");
}

class EditorFontFile : public ScratchDirTest {};

TEST_F(EditorFontFile, TheFontGoesOverTheFileStartAndTheRestStays) {
  captureVgaFont();
  EXPECT_TRUE(std::equal(editorFont.begin(), editorFont.end(), VgaFont8x16));
  // The font takes 256 glyphs of 16 bytes, 4096 in all, so 904 filler bytes must survive.
  put(path("dos.fnt"), Bytes(5000, 0xAA));
  saveEditorFont(path("dos.fnt"));
  const Bytes after = contents(path("dos.fnt"));
  ASSERT_EQ(after.size(), 5000u);
  EXPECT_TRUE(std::equal(editorFont.begin(), editorFont.end(), after.begin()));
  EXPECT_TRUE(std::all_of(after.begin() + 4096, after.end(), [](auto b) { return b == 0xAA; }));

  // The data set's file already holds the same font, so the start-up write changes nothing.
  const Bytes shipped = contents(std::string(NIB_DATA_DIR) + "/dos.fnt");
  // Must stop the test when it fails, or the comparison below would read past the end of a short
  // file.
  ASSERT_GE(shipped.size(), 4096u);
  EXPECT_TRUE(std::equal(editorFont.begin(), editorFont.end(), shipped.begin()));

  std::filesystem::create_directory(path("folder"));
  const struct {
    std::string name;
    int code;
  } failures[] = {{path("missing.fnt"), ENOENT}, {path("folder"), EISDIR}, {"", ENOENT}};
  for (const auto& f : failures) {
    // Caught by hand rather than with EXPECT_THROW, so that the error's code and operation can be
    // checked too.
    try {
      saveEditorFont(f.name);
      ADD_FAILURE() << f.name << ": no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, f.code) << f.name;
      EXPECT_EQ(e.operation, "open") << f.name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path("missing.fnt"))) << "nothing is created";
}

}  // namespace
}  // namespace nib
