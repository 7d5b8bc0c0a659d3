// Draws frames on the CPU straight into the window's own surface: no OpenGL and no renderer, so
// a machine without a graphics card pays only for the pixels that changed.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "host/sdl/presenter.h"
#include "host/sharp_scale.h"

namespace nib {

class CpuPresenter final : public Presenter {
 public:
  explicit CpuPresenter(SDL_Window* window) : window_(window) {}
  ~CpuPresenter() override;
  CpuPresenter(const CpuPresenter&) = delete;
  CpuPresenter& operator=(const CpuPresenter&) = delete;

  // The surface's own size is the output; outW and outH are not needed.
  bool draw(const ShownFrame& frame, std::uint64_t retraces, bool windowChanged, int outW,
            int outH) override;

 private:
  SDL_Window* window_;
  SharpScaler scaler_;
  SDL_Surface* drawn_ = nullptr;  // the surface the last draw went to
  int drawnW_ = 0, drawnH_ = 0;
  SDL_Surface* staging_ = nullptr;  // for a window whose pixels are not 32-bit xRGB
  std::vector<SDL_Rect> rects_;
};

// Null when the window has no surface to draw into.
std::unique_ptr<Presenter> makeCpuPresenter(SDL_Window* window);

}  // namespace nib
