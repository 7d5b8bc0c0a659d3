// Draws frames with an SDL renderer on the window thread: the way used when OpenGL is not to be
// had for a render thread of its own and the window has no surface to draw into.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/sdl/presenter.h"

namespace nib {

class RendererPresenter final : public Presenter {
 public:
  // Takes over `renderer`, which it destroys.
  explicit RendererPresenter(SDL_Renderer* renderer);
  ~RendererPresenter() override;
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  // The renderer's output size is the output; it always draws the whole window.
  bool draw(const ShownFrame& frame, std::uint64_t retraces, bool windowChanged, int outW,
            int outH) override;

 private:
  void ensureTexture(SDL_Texture*& texture, int& tw, int& th, int w, int h, int access,
                     SDL_ScaleMode scale);

  SDL_Renderer* renderer_;
  bool canTarget_ = false;
  int maxTexture_ = 4096;
  SDL_Texture* source_ = nullptr;
  int sourceW_ = 0, sourceH_ = 0;
  SDL_Texture* scaled_ = nullptr;
  int scaledW_ = 0, scaledH_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// An accelerated renderer with vertical sync if there is one, else SDL's software renderer;
// null when the window can have neither.
std::unique_ptr<Presenter> makeRendererPresenter(SDL_Window* window);

}  // namespace nib
