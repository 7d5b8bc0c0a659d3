// SPDX-License-Identifier: GPL-2.0-or-later
// The floor the window figures are set against: a bare SDL program that streams a 320 x 200
// texture to a window of the given size 70 times a second with SDL's default renderer. Its CPU
// share, measured in the same run as the real programs, tells what presenting costs on this
// machine at all. Figures only; it never fails. Needs an X display.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../figure.h"
#include "soak_clock.h"

namespace {

using namespace nib::bench;

double residentMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 960, h = argc > 2 ? std::atoi(argv[2]) : 720;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("floor: no video: %s\n", SDL_GetError());
    return 0;
  }
  SDL_Window* window =
      SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, 320, 200)
                                  : nullptr;
  if (!texture) {
    std::printf("floor: %s\n", SDL_GetError());
    return 0;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::vector<std::uint32_t> pixels(320 * 200);
  const double seconds = 6, settle = 1;
  const double start = monotonicSeconds();
  double t0 = 0, c0 = 0;
  long frames = 0;
  for (long n = 0;; ++n) {
    const double now = monotonicSeconds() - start;
    if (t0 == 0 && now >= settle) {
      t0 = monotonicSeconds();
      c0 = processCpuSeconds();
      frames = 0;
    }
    if (t0 != 0 && monotonicSeconds() - t0 >= seconds) break;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u + n * 40503u);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    ++frames;
    const double next = static_cast<double>(n + 1) / 70.0;
    const double left = next - (monotonicSeconds() - start);
    if (left > 0) SDL_Delay(static_cast<Uint32>(left * 1000));
  }
  const double wall = monotonicSeconds() - t0;
  const double cpu = 100 * (processCpuSeconds() - c0) / wall;
  std::printf("floor program (%s renderer, %d x %d): %.1f presents/s, %.1f%% of a core, %.0f MiB\n",
              info.name ? info.name : "?", w, h, static_cast<double>(frames) / wall, cpu,
              residentMiB());
  char what[96];
  std::snprintf(what, sizeof what, "floor: bare SDL, 320 x 200 texture at 70 Hz, %d x %d", w, h);
  figure(what, "-", "%.1f%% of a core, %.0f MiB (%s)", cpu, residentMiB(),
         info.name ? info.name : "?");
  // The programs' soaks read this line to print their share of it.
  int shownW = 0, shownH = 0;
  SDL_GetWindowSize(window, &shownW, &shownH);
  std::printf("floor-cpu\t%dx%d\t%.2f\n", shownW, shownH, cpu);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
