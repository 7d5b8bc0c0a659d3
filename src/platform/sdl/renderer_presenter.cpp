// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL renderer's way to the sharp 4:3 picture.
#include "platform/sdl/renderer_presenter.h"

#include "platform/picture_layout.h"
#include "platform/sdl/window_shared.h"

namespace nib {

// Shows frames through an SDL renderer, by way of a streaming texture that is copied to the window
// either directly or through a larger intermediate texture. The constructor notes what the
// renderer can do, draw picks the way from that and the layout, and ensureTexture remakes a
// texture when its size changes.
RendererPresenter::RendererPresenter(SDL_Renderer* renderer, WindowStats* stats)
    : renderer_(renderer), stats_(stats) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    canTarget_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    maxTexture_ = info.max_texture_width > 0 ? info.max_texture_width : 4096;
  }
}

// The textures belong to the renderer, so it must still exist here; it is not destroyed by this
// class.
RendererPresenter::~RendererPresenter() {
  if (source_) SDL_DestroyTexture(source_);
  if (scaled_) SDL_DestroyTexture(scaled_);
}

void RendererPresenter::draw(const ShownFrame& frame, std::uint64_t retraces) {
  timespec c0, c1;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
  const int w = shownWidth(frame.mode), h = shownHeight(frame.mode);
  renderShown(frame, retraces, pixels_);
  ensureTexture(source_, sourceW_, sourceH_, w, h, SDL_TEXTUREACCESS_STREAMING,
                SDL_ScaleModeNearest);
  // The pitch is in bytes, four per pixel: 1280 for a row of 320.
  SDL_UpdateTexture(source_, nullptr, pixels_.data(), w * 4);

  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const PictureLayout p = layoutPicture(outW, outH, w, h);
  const SDL_Rect dest{p.x, p.y, p.w, p.h};
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // The first copy enlarges by whole factors with nearest filtering, the second fits the result to
  // the window linearly. When the target would be too large or cannot be had, one nearest copy
  // does.
  if (canTarget_ && !p.exact && w * p.scaleX <= maxTexture_ && h * p.scaleY <= maxTexture_) {
    ensureTexture(scaled_, scaledW_, scaledH_, w * p.scaleX, h * p.scaleY, SDL_TEXTUREACCESS_TARGET,
                  SDL_ScaleModeLinear);
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    // A texture cannot be the target and the source of the same copy.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
  } else {
    SDL_RenderCopy(renderer_, source_, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
  if (stats_) {
    stats_->drawCpuMicros.push_back(static_cast<double>(c1.tv_sec - c0.tv_sec) * 1e6 +
                                    static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e3);
    stats_->presentTimes.push_back(monotonicMicros());
  }
}

void RendererPresenter::ensureTexture(SDL_Texture*& texture, int& tw, int& th, int w, int h,
                                      int access, SDL_ScaleMode scale) {
  // The access and scale mode are not compared, so each texture must be requested with the same
  // ones every time.
  if (texture && tw == w && th == h) return;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, w, h);
  SDL_SetTextureScaleMode(texture, scale);
  tw = w;
  th = h;
}

}  // namespace nib
