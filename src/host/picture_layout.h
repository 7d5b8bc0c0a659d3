// Where the 4:3 picture goes in a window of any size, and the whole-number scale of the sharp
// first step (nearest-neighbour to the next whole multiple, then linear to the window).
#pragma once

namespace nib {

struct PictureLayout {
  int x = 0, y = 0, w = 0, h = 0;  // the letterboxed picture inside the output
  int scaleX = 1, scaleY = 1;      // whole multiples of the source for the sharp step
  bool exact = false;              // the picture is exactly that multiple: no linear step needed
};

constexpr PictureLayout layoutPicture(int outW, int outH, int srcW, int srcH) {
  PictureLayout p;
  p.w = outW;
  p.h = outH;
  if (outW * 3 > outH * 4) {
    p.w = outH * 4 / 3;
  } else {
    p.h = outW * 3 / 4;
  }
  p.x = (outW - p.w) / 2;
  p.y = (outH - p.h) / 2;
  if (srcW > 0 && srcH > 0) {
    p.scaleX = p.w > srcW ? (p.w + srcW - 1) / srcW : 1;
    p.scaleY = p.h > srcH ? (p.h + srcH - 1) / srcH : 1;
    p.exact = p.w == srcW * p.scaleX && p.h == srcH * p.scaleY;
  }
  return p;
}

}  // namespace nib
