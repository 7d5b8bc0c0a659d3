// Cost of turning the shown frame into pixels, the CPU part of every present.
#include <benchmark/benchmark.h>

#include "host/frame_render.h"
#include "host/sharp_scale.h"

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

// The CPU presenter's picture at 960 x 720: a whole frame (a palette change, the pause's pulse),
// and a frame of which one row changed (the usual step of play).
nib::ShownFrame patternedFrame() {
  nib::ShownFrame frame;
  frame.mode = nib::VideoMode::Graphics;
  frame.memory.resize(nib::FrameSize);
  for (int i = 0; i < nib::FrameSize; ++i) frame.memory[i] = static_cast<std::uint8_t>(i * 7);
  return frame;
}

void BM_SharpScaleWhole(benchmark::State& state) {
  const nib::ShownFrame frame = patternedFrame();
  std::vector<std::uint32_t> out(960 * 720);
  nib::SharpScaler scaler;
  for (auto _ : state) {
    scaler.draw(frame, 0, out.data(), 960, 960, 720, true);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SharpScaleWhole)->Unit(benchmark::kMicrosecond);

void BM_SharpScaleOneRow(benchmark::State& state) {
  nib::ShownFrame frame = patternedFrame();
  std::vector<std::uint32_t> out(960 * 720);
  nib::SharpScaler scaler;
  scaler.draw(frame, 0, out.data(), 960, 960, 720, true);
  int n = 0;
  for (auto _ : state) {
    ++frame.memory[static_cast<std::size_t>(n++ % 200 * 320 + 5)];
    scaler.draw(frame, 0, out.data(), 960, 960, 720, false);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SharpScaleOneRow)->Unit(benchmark::kMicrosecond);

}  // namespace
