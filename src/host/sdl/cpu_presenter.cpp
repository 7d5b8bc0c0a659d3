// The window surface's way to the sharp 4:3 picture.
#include "host/sdl/cpu_presenter.h"

namespace nib {

namespace {

// Both formats keep red, green and blue in the same bits of a 32-bit pixel, so the scaler's words
// can go straight into either.
bool isXrgb(const SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_ARGB8888 ||
         s->format->format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

CpuPresenter::~CpuPresenter() {
  if (staging_) SDL_FreeSurface(staging_);
}

std::unique_ptr<Presenter> makeCpuPresenter(SDL_Window* window) {
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<CpuPresenter>(window);
}

bool CpuPresenter::draw(const ShownFrame& frame, std::uint64_t retraces, bool windowChanged, int,
                        int) {
  // The surface is made again after a resize; its pixels are then undefined.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  // Spans alone are enough only while the surface still holds the last picture. The size is
  // compared as well as the pointer, since a new surface may get the old one's address.
  bool whole = windowChanged || surface != drawn_ || surface->w != drawnW_ || surface->h != drawnH_;
  SDL_Surface* target = surface;
  if (!isXrgb(surface)) {
    if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return false;
      // A new staging surface holds no earlier picture to patch.
      whole = true;
    }
    target = staging_;
  }
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  // The pitch is in bytes and the scaler writes 32-bit words, hence the division by 4.
  const auto& spans = scaler_.draw(frame, retraces, static_cast<std::uint32_t*>(target->pixels),
                                   target->pitch / 4, target->w, target->h, whole);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  drawn_ = surface;
  drawnW_ = surface->w;
  drawnH_ = surface->h;
  if (!whole && spans.empty()) return false;
  rects_.clear();
  const PictureLayout& p = scaler_.layout();
  if (whole) {
    rects_.push_back({0, 0, surface->w, surface->h});
  } else {
    // y1 is exclusive: a span from 10 to 14 is a rectangle 4 rows high.
    for (const auto& s : spans) rects_.push_back({p.x, s.y0, p.w, s.y1 - s.y0});
  }
  if (target != surface) {
    // The loop takes a copy because SDL_BlitSurface writes the clipped rectangle back through its
    // last argument.
    for (SDL_Rect r : rects_) SDL_BlitSurface(staging_, &r, surface, &r);
  }
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  return true;
}

}  // namespace nib
