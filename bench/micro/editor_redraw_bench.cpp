// Cost of drawing the whole editor screen (redrawEditor) on the headless planar frame, in both
// views, over a maze that uses every symbol.
#include <benchmark/benchmark.h>

#include "editor/editor_draw.h"
#include "editor/editor_screen.h"
#include "editor/editor_text.h"
#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "world/world_resources.h"

namespace nib {
namespace {

void redrawRepeatedly(benchmark::State& state, bool pictures) {
  HeadlessBackend backend;
  Machine machine(backend);
  MachineScope scope(machine);
  for (int i = 0; i < TileImageCount; ++i) {
    for (int p = 0; p < 100; ++p) tileImages[i][p] = static_cast<std::uint8_t>(i * 7 + p);
  }
  captureVgaFont();
  setEditorMode();
  resetLevelSet();
  EditorState s;
  s.userMode = pictures;
  for (int c = 0; c < MazeCells; ++c) s.level().maze.cells[c] = static_cast<TileCode>(c % 10);
  for (auto _ : state) {
    redrawEditor(s);
    benchmark::DoNotOptimize(machine.display.planes[0].data());
  }
  resetLevelSet();
  resetWorld();
}

void BM_RedrawEditorSchematic(benchmark::State& state) {
  redrawRepeatedly(state, false);
}
BENCHMARK(BM_RedrawEditorSchematic)->Unit(benchmark::kMicrosecond);

void BM_RedrawEditorPictures(benchmark::State& state) {
  redrawRepeatedly(state, true);
}
BENCHMARK(BM_RedrawEditorPictures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nib
