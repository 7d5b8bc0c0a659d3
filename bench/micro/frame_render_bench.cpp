// Cost of turning the shown frame into pixels, the CPU part of every present.
#include <benchmark/benchmark.h>

#include "platform/frame_render.h"

namespace {

void renderRepeatedly(benchmark::State& state, const nib::Display& display) {
  nib::ShownFrame shown;
  std::vector<std::uint32_t> pixels;
  for (auto _ : state) {
    nib::captureShown(display, shown);
    nib::renderShown(shown, 0, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_RenderGraphicsFrame(benchmark::State& state) {
  nib::Display display;
  display.setMode(nib::VideoMode::Graphics);
  for (int i = 0; i < nib::FrameSize; ++i) display.frame[i] = static_cast<std::uint8_t>(i * 7);
  renderRepeatedly(state, display);
}
BENCHMARK(BM_RenderGraphicsFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderTextScreen(benchmark::State& state) {
  nib::Display display;
  for (int i = 0; i < nib::TextBytes; ++i) display.text[i] = static_cast<std::uint8_t>(i * 13);
  renderRepeatedly(state, display);
}
BENCHMARK(BM_RenderTextScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
