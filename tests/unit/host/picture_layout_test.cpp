// Where the 4:3 picture lands in the window and how far the sharp step scales it.
#include "host/picture_layout.h"

#include <gtest/gtest.h>

namespace nib {
namespace {

// Checks layoutPicture field by field for several window and source sizes. The picture is the
// largest 4:3 rectangle centred in the window, and each scale is rounded up on its own: a 1200x600
// window holds 800x600 at x 200, and a 320-wide source needs 3, since 800/320 is 2.5.
TEST(PictureLayout, LetterboxesAndPicksTheNextWholeMultiple) {
  struct Row {
    const char* what;
    int outW, outH, srcW, srcH;
    PictureLayout expected;
  } rows[] = {
      {"4:3 window, 320x200 frame", 960, 720, 320, 200, {0, 0, 960, 720, 3, 4, false}},
      {"wide window: bars left and right", 1200, 600, 320, 200, {200, 0, 800, 600, 3, 3, false}},
      {"tall window: bars above and below", 640, 800, 320, 200, {0, 160, 640, 480, 2, 3, false}},
      {"text screen in 4:3", 1440, 1080, 720, 400, {0, 0, 1440, 1080, 2, 3, false}},
      {"exact multiple needs no linear step", 640, 480, 640, 480, {0, 0, 640, 480, 1, 1, true}},
      {"smaller than the source: no sharp step", 400, 300, 640, 400, {0, 0, 400, 300, 1, 1, false}},
  };
  for (const Row& r : rows) {
    const PictureLayout p = layoutPicture(r.outW, r.outH, r.srcW, r.srcH);
    EXPECT_EQ(p.x, r.expected.x) << r.what;
    EXPECT_EQ(p.y, r.expected.y) << r.what;
    EXPECT_EQ(p.w, r.expected.w) << r.what;
    EXPECT_EQ(p.h, r.expected.h) << r.what;
    EXPECT_EQ(p.scaleX, r.expected.scaleX) << r.what;
    EXPECT_EQ(p.scaleY, r.expected.scaleY) << r.what;
    // True only if both scaled sides meet the picture: 320x200 by 3 and 4 is 960x800, not 960x720.
    EXPECT_EQ(p.exact, r.expected.exact) << r.what;
  }
}

}  // namespace
}  // namespace nib
