// SPDX-License-Identifier: GPL-2.0-or-later
// Draws frames with an SDL renderer on the window thread: the way used when OpenGL is not to be
// had for a render thread of its own.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/frame_render.h"
#include "platform/sdl/window_stats.h"

namespace nib {

class RendererPresenter {
 public:
  RendererPresenter(SDL_Renderer* renderer, WindowStats* stats);
  ~RendererPresenter();
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  void draw(const ShownFrame& frame, std::uint64_t retraces);

 private:
  void ensureTexture(SDL_Texture*& texture, int& tw, int& th, int w, int h, int access,
                     SDL_ScaleMode scale);

  SDL_Renderer* renderer_;
  WindowStats* stats_;
  bool canTarget_ = false;
  int maxTexture_ = 4096;
  SDL_Texture* source_ = nullptr;
  int sourceW_ = 0, sourceH_ = 0;
  SDL_Texture* scaled_ = nullptr;
  int scaledW_ = 0, scaledH_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace nib
