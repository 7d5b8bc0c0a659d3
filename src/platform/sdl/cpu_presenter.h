// SPDX-License-Identifier: GPL-2.0-or-later
// Draws frames on the CPU straight into the window's own surface: no OpenGL and no renderer, so
// a machine without a graphics card pays only for the pixels that changed.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/frame_render.h"
#include "platform/sdl/window_stats.h"
#include "platform/sharp_scale.h"

namespace nib {

class CpuPresenter {
 public:
  CpuPresenter(SDL_Window* window, WindowStats* stats);
  ~CpuPresenter();
  CpuPresenter(const CpuPresenter&) = delete;
  CpuPresenter& operator=(const CpuPresenter&) = delete;

  // False when the window has no surface to draw into.
  bool usable();
  // Draws the frame and shows what changed; `windowChanged` after a resize or an expose. False
  // when nothing on screen changed, so nothing was presented.
  bool draw(const ShownFrame& frame, std::uint64_t retraces, bool windowChanged);

 private:
  SDL_Window* window_;
  WindowStats* stats_;
  SharpScaler scaler_;
  SDL_Surface* drawn_ = nullptr;  // the surface the last draw went to
  int drawnW_ = 0, drawnH_ = 0;
  SDL_Surface* staging_ = nullptr;  // for a window whose pixels are not 32-bit xRGB
  std::vector<SDL_Rect> rects_;
};

}  // namespace nib
