// SPDX-License-Identifier: GPL-2.0-or-later
// The plain floor the window figures are set against: a bare SDL program that scales a 320 x 200
// frame of 8-bit colours by whole pixels into the window's surface and sends the whole surface
// 70 times a second, with SDL's framebuffer acceleration off: the plain CPU way any port of such
// a game starts with. Its CPU share, measured in turn with the real programs, tells what showing
// the game costs on this machine at all. Figures only; it never fails. Needs an X display.
// Usage: cpu_floor_soak WIDTH HEIGHT [SECONDS]
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../figure.h"
#include "soak_clock.h"

namespace {

using namespace nib::bench;

// One frame of a moving picture: a few bands that drift, as sprites over a maze would change.
void drawFrame(std::vector<std::uint8_t>& frame, long n) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      frame[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint8_t>(((x + n) / 16 + (y / 10)) & 0x3f);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 960, h = argc > 2 ? std::atoi(argv[2]) : 720;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 6;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("cpu floor: no video: %s\n", SDL_GetError());
    return 0;
  }
  SDL_Window* window =
      SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    std::printf("cpu floor: %s\n", surface ? "the window surface is not 32-bit" : SDL_GetError());
    return 0;
  }
  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<std::size_t>(i)] =
        SDL_MapRGB(surface->format, static_cast<Uint8>(i * 4), static_cast<Uint8>(255 - i * 4),
                   static_cast<Uint8>(i * 16));
  }
  std::vector<std::uint8_t> frame(320 * 200);
  const int scale = std::max(1, std::min(w / 320, h / 200));
  const int left = (w - 320 * scale) / 2, top = (h - 200 * scale) / 2;
  const double settle = 1;
  const double start = monotonicSeconds();
  double t0 = 0, c0 = 0;
  long frames = 0;
  for (long n = 0;; ++n) {
    if (t0 == 0 && monotonicSeconds() - start >= settle) {
      t0 = monotonicSeconds();
      c0 = processCpuSeconds();
      frames = 0;
    }
    if (t0 != 0 && monotonicSeconds() - t0 >= seconds) break;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    drawFrame(frame, n);
    SDL_LockSurface(surface);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < 200; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(pixels + (top + y * scale) * surface->pitch) + left;
      for (int x = 0; x < 320; ++x) {
        const std::uint32_t c = palette[frame[static_cast<std::size_t>(y * 320 + x)]];
        for (int k = 0; k < scale; ++k) row[x * scale + k] = c;
      }
      for (int k = 1; k < scale; ++k) {
        std::copy(
            row, row + 320 * scale,
            reinterpret_cast<std::uint32_t*>(pixels + (top + y * scale + k) * surface->pitch) +
                left);
      }
    }
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    ++frames;
    const double next = static_cast<double>(n + 1) / 70.0;
    const double wait = next - (monotonicSeconds() - start);
    if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
  }
  const double wall = monotonicSeconds() - t0;
  const double cpu = 100 * (processCpuSeconds() - c0) / wall;
  int shownW = 0, shownH = 0;
  SDL_GetWindowSize(window, &shownW, &shownH);
  std::printf(
      "cpu floor program (window surface, x%d, %d x %d): %.1f presents/s, %.1f%% of a core\n",
      scale, shownW, shownH, static_cast<double>(frames) / wall, cpu);
  char what[96];
  std::snprintf(what, sizeof what, "floor: bare SDL, CPU scaling to the window surface, %d x %d",
                shownW, shownH);
  figure(what, "-", "%.1f%% of a core", cpu);
  // The programs' soaks read this line to print their share of it, at this window size only.
  std::printf("floor-cpu\t%dx%d\t%.2f\n", shownW, shownH, cpu);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
