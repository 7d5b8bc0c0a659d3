// The frame hashes golden runs compare: equal for what looks equal, different for any change.
#include "host/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <functional>

namespace nib {
namespace {

// Compares hashShownDisplay on pairs of displays. Each row sets a mode, copies the display,
// applies one change to the copy and states whether the hashes must then part. The rows that
// expect no difference touch state the mode does not show, such as text cells under graphics, so a
// hash over the whole Display would fail them.
TEST(FrameHash, ChangesWithWhatTheModeShowsOnly) {
  struct Row {
    const char* what;
    VideoMode mode;
    std::function<void(Display&)> change;
    bool differs;
  } rows[] = {
      {"a pixel, the last of the frame", VideoMode::Graphics,
       [](Display& d) { d.frame[63999] = 1; }, true},
      {"a DAC component", VideoMode::Graphics, [](Display& d) { d.dac[767] ^= 1; }, true},
      {"a text cell while graphics show", VideoMode::Graphics, [](Display& d) { d.text[0] = 'x'; },
       false},
      {"an attribute", VideoMode::Text, [](Display& d) { d.text[3999] = 0x1F; }, true},
      {"the cursor", VideoMode::Text, [](Display& d) { d.cursorRow = 3; }, true},
      {"the DAC under the text screen", VideoMode::Text, [](Display& d) { d.dac[0] = 9; }, false},
      {"a planar pixel", VideoMode::Planar, [](Display& d) { d.planes[2][63999] = 4; }, true},
      {"planar memory beyond the shown part", VideoMode::Planar,
       [](Display& d) { d.planes[0][65000] = 4; }, false},
  };
  for (const Row& r : rows) {
    Display a;
    a.setMode(r.mode);
    Display b = a;
    // The untouched copy must hash alike first, or a difference after the change would prove
    // nothing about the change.
    EXPECT_EQ(hashShownDisplay(a), hashShownDisplay(b)) << r.what;
    r.change(b);
    EXPECT_EQ(hashShownDisplay(a) != hashShownDisplay(b), r.differs) << r.what;
  }
}

}  // namespace
}  // namespace nib
