// What the window shows of the display: text cells in 9-dot VGA cells, frames through the DAC.
#include "host/frame_render.h"

#include "game/write_line.h"
#include "machine_fixture.h"

namespace nib {
namespace {

using FrameRenderTest = MachineTest;

// Draws text or pixels into the emulated display, captures what is shown into a ShownFrame and
// renders that to 32-bit pixels, which the tests compare with exact colours. The second argument
// of renderShown is a frame count that picks the blink phase, so one capture can be rendered in
// both phases. The last test covers ShownSnapshot, which reports whether a display differs visibly
// from the one it saw before.
constexpr std::uint32_t Blue = 0xFF0000AA, White = 0xFFFFFFFF, Black = 0xFF000000, Red = 0xFFAA0000;

// The colours present in one text cell's 9 x 16 pixels.
std::vector<std::uint32_t> cellColours(const std::vector<std::uint32_t>& px, int column, int row) {
  std::vector<std::uint32_t> found;
  for (int y = row * 16; y < row * 16 + 16; ++y) {
    for (int x = column * 9; x < column * 9 + 9; ++x) {
      const std::uint32_t c = px[y * 720 + x];
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
  }
  // Scan order depends on the glyph's shape, so the colours are sorted by value and expected lists
  // must be ascending, as in Black, Blue, White.
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(FrameRenderTest, TitleBarIsWhiteOnBlueAcrossTheFirstRow) {
  // Attribute 0x1F is background 1, blue, under foreground 15, white.
  WriteLine(0, 0, " Nibblot", 0x1F);
  // A start line of 32 has bit five set, which hides the cursor and keeps its colour out of the
  // cells checked.
  setCursorShape(32, 32);
  ShownFrame shown;
  captureShown(machine.display, shown);
  std::vector<std::uint32_t> px;
  renderShown(shown, 0, px);
  // 80 columns of 9 dots by 25 rows of 16 lines; the assertion stops the test before a wrong size
  // could be indexed.
  ASSERT_EQ(px.size(), 720u * 400u);
  EXPECT_EQ(cellColours(px, 0, 0), std::vector<std::uint32_t>{Blue});           // the leading blank
  EXPECT_EQ(cellColours(px, 1, 0), (std::vector<std::uint32_t>{Blue, White}));  // 'N'
  EXPECT_EQ(cellColours(px, 79, 0), std::vector<std::uint32_t>{Blue});
  EXPECT_EQ(cellColours(px, 1, 1), std::vector<std::uint32_t>{Black});
}

TEST_F(FrameRenderTest, LineGraphicsRepeatTheEighthDotOthersLeaveTheNinthBlank) {
  WriteLine(0, 3, "\xC4-", 0x07);  // box-drawing horizontal line, then a hyphen
  ShownFrame shown;
  captureShown(machine.display, shown);
  std::vector<std::uint32_t> px;
  renderShown(shown, 0, px);
  int lineRow = -1;
  for (int y = 0; y < 16 && lineRow < 0; ++y) {
    // Text row 3 begins at pixel row 3 * 16 = 48; the first line whose leftmost dot is inked is
    // taken as the stroke.
    if (px[(48 + y) * 720 + 0] != Black) lineRow = 48 + y;
  }
  ASSERT_GE(lineRow, 0) << "the horizontal line glyph is blank";
  for (int x = 0; x < 9; ++x) {
    EXPECT_NE(px[lineRow * 720 + x], Black) << "line broken at dot " << x;
  }
  EXPECT_EQ(px[lineRow * 720 + 17], Black);  // the hyphen's ninth dot
}

TEST_F(FrameRenderTest, BlinkingCellsShowTheirInkInHalfOfTheCycle) {
  // In 0x84 the top bit means blink and the low four bits give red on black. The block is in the
  // line graphics range, so its ninth dot is inked too and no black remains in the cell.
  WriteLine(0, 0, "\xDB", 0x84);  // solid block, red, blinking
  setCursorShape(32, 32);
  ShownFrame shown;
  captureShown(machine.display, shown);
  // The period is the length of one phase, not of the whole cycle: ink shows at frame 0 and is
  // gone at frame 16. The cursor is hidden so that it can't affect the result.
  EXPECT_EQ(blinkPeriod(shown), 16);
  std::vector<std::uint32_t> px;
  renderShown(shown, 0, px);
  EXPECT_EQ(cellColours(px, 0, 0), std::vector<std::uint32_t>{Red});
  renderShown(shown, 16, px);
  EXPECT_EQ(cellColours(px, 0, 0), std::vector<std::uint32_t>{Black});
}

TEST_F(FrameRenderTest, CursorShowsUnlessItsStartLineHasBitFive) {
  setCursorPosition(2, 2);
  ShownFrame shown;
  captureShown(machine.display, shown);
  EXPECT_EQ(blinkPeriod(shown), 8);
  std::vector<std::uint32_t> px;
  renderShown(shown, 0, px);
  EXPECT_EQ(cellColours(px, 2, 2), (std::vector<std::uint32_t>{Black, 0xFFAAAAAA}));
  renderShown(shown, 8, px);
  EXPECT_EQ(cellColours(px, 2, 2), std::vector<std::uint32_t>{Black});
  setCursorShape(32, 32);
  captureShown(machine.display, shown);
  // Zero means that nothing on the screen blinks, so it needs no redraw for blinking.
  EXPECT_EQ(blinkPeriod(shown), 0);
  renderShown(shown, 0, px);
  EXPECT_EQ(cellColours(px, 2, 2), std::vector<std::uint32_t>{Black});
}

TEST_F(FrameRenderTest, GraphicsPixelsGoThroughTheDac) {
  setBiosVideoMode(BiosModeGraphics);
  machine.display.frame[5] = 200;
  // The DAC holds three bytes per colour, so colour 200 starts at 200 * 3 = 600. Levels run from 0
  // to 63 and are scaled to 0 to 255: 63 becomes 0xFF and 21 becomes 0x55.
  machine.display.dac[600] = 63;
  machine.display.dac[601] = 21;
  machine.display.dac[602] = 0;
  ShownFrame shown;
  captureShown(machine.display, shown);
  std::vector<std::uint32_t> px;
  renderShown(shown, 0, px);
  ASSERT_EQ(px.size(), 320u * 200u);
  EXPECT_EQ(px[5], 0xFFFF5500);
  EXPECT_EQ(px[6], Black);
}

TEST_F(FrameRenderTest, PlanarFrameIsFlattenedPlaneByPlane) {
  machine.display.setMode(VideoMode::Planar);
  // Each plane holds every fourth pixel, 160 bytes to a 640-pixel row. Byte 2 of row 10 in plane 3
  // is therefore x = 2 * 4 + 3 = 11.
  machine.display.planes[3][160 * 10 + 2] = 15;  // pixel (11, 10)
  ShownFrame shown;
  captureShown(machine.display, shown);
  EXPECT_EQ(shown.memory[10 * 640 + 11], 15);
  EXPECT_EQ(shown.memory[10 * 640 + 10], 0);
}

// Whether a publish would show anything new: each change to what a mode shows counts, and only
// that; the text screen's colours are fixed and the graphics modes have no cursor.
TEST(ShownSnapshot, SeesEveryChangeToWhatTheModeShowsAndNothingElse) {
  struct Case {
    const char* what;
    VideoMode mode;
    // Lambdas without captures convert to this plain function pointer, so each row can carry its
    // own change.
    void (*change)(Display&);
    bool changed;
  };
  // The indexes sit on the edges of what is shown: 80 * 25 * 2 = 4000 text bytes, 320 * 200 =
  // 64000 pixels, 256 * 3 = 768 DAC bytes and 640 * 400 / 4 = 64000 bytes a plane.
  const Case cases[] = {
      {"nothing, text", VideoMode::Text, [](Display&) {}, false},
      {"a text cell", VideoMode::Text, [](Display& d) { d.text[3999] = 0x17; }, true},
      {"the cursor row", VideoMode::Text, [](Display& d) { d.cursorRow = 4; }, true},
      {"the cursor shape", VideoMode::Text, [](Display& d) { d.cursorTop = 0x20; }, true},
      {"the DAC on the text screen", VideoMode::Text, [](Display& d) { d.dac[3] = 9; }, false},
      {"the frame's last pixel", VideoMode::Graphics, [](Display& d) { d.frame[63999] = 1; }, true},
      {"one DAC entry", VideoMode::Graphics, [](Display& d) { d.dac[767] = 1; }, true},
      {"the cursor in graphics", VideoMode::Graphics, [](Display& d) { d.cursorRow = 4; }, false},
      {"the text behind graphics", VideoMode::Graphics, [](Display& d) { d.text[0] = 'x'; }, false},
      {"plane 3's last shown byte", VideoMode::Planar, [](Display& d) { d.planes[3][63999] = 1; },
       true},
      {"a plane byte past the picture", VideoMode::Planar,
       [](Display& d) { d.planes[0][64000] = 1; }, false},
      {"the mode", VideoMode::Graphics, [](Display& d) { d.mode = VideoMode::Planar; }, true},
  };
  for (const Case& c : cases) {
    Display d;
    d.setMode(c.mode);
    ShownSnapshot snapshot;
    EXPECT_TRUE(snapshot.update(d)) << c.what << ": the first frame is always new";
    EXPECT_FALSE(snapshot.update(d)) << c.what << ": the same frame again";
    c.change(d);
    EXPECT_EQ(snapshot.update(d), c.changed) << c.what;
    // An update must also store what it saw, or the same change would be reported again on every
    // later call.
    EXPECT_FALSE(snapshot.update(d)) << c.what << ": kept after the change";
  }
}

}  // namespace
}  // namespace nib
