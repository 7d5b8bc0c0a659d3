// The SDL renderer's way to the sharp 4:3 picture.
#include "host/sdl/renderer_presenter.h"

#include "host/picture_layout.h"

namespace nib {

// Draws frames through an SDL renderer, falling back to the software one when no accelerated one
// can be had. Each draw turns the frame into pixels, uploads them to one texture and copies that
// to the window, by way of a second, enlarged texture when the layout is not exact. Both textures
// live across draws and are made anew only when their size changes.
std::unique_ptr<Presenter> makeRendererPresenter(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return nullptr;
  return std::make_unique<RendererPresenter>(renderer);
}

RendererPresenter::RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    canTarget_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    maxTexture_ = info.max_texture_width > 0 ? info.max_texture_width : 4096;
  }
}

RendererPresenter::~RendererPresenter() {
  // The textures go first, since destroying the renderer frees those still attached to it.
  if (source_) SDL_DestroyTexture(source_);
  if (scaled_) SDL_DestroyTexture(scaled_);
  SDL_DestroyRenderer(renderer_);
}

bool RendererPresenter::draw(const ShownFrame& frame, std::uint64_t retraces, bool, int, int) {
  const int w = shownWidth(frame.mode), h = shownHeight(frame.mode);
  renderShown(frame, retraces, pixels_);
  ensureTexture(source_, sourceW_, sourceH_, w, h, SDL_TEXTUREACCESS_STREAMING,
                SDL_ScaleModeNearest);
  SDL_UpdateTexture(source_, nullptr, pixels_.data(), w * 4);

  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const PictureLayout p = layoutPicture(outW, outH, w, h);
  const SDL_Rect dest{p.x, p.y, p.w, p.h};
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Nearest sampling first enlarges the source by scaleX and scaleY, then linear filtering fits
  // the result to dest, which keeps pixel edges sharp but even. A width of 320 with scaleX 4 needs
  // a 1280 texel texture; beyond maxTexture_ the source goes straight to dest.
  if (canTarget_ && !p.exact && w * p.scaleX <= maxTexture_ && h * p.scaleY <= maxTexture_) {
    ensureTexture(scaled_, scaledW_, scaledH_, w * p.scaleX, h * p.scaleY, SDL_TEXTUREACCESS_TARGET,
                  SDL_ScaleModeLinear);
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
  } else {
    SDL_RenderCopy(renderer_, source_, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
  return true;
}

void RendererPresenter::ensureTexture(SDL_Texture*& texture, int& tw, int& th, int w, int h,
                                      int access, SDL_ScaleMode scale) {
  // Only the size is compared, so a given texture must be asked for with the same access and scale
  // mode every time.
  if (texture && tw == w && th == h) return;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, w, h);
  SDL_SetTextureScaleMode(texture, scale);
  tw = w;
  th = h;
}

}  // namespace nib
