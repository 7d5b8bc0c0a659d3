// SPDX-License-Identifier: GPL-2.0-or-later
// The micro benchmarks' main: the usual console report, then the figures-table lines taken from
// the runs that the table shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

#include "../figure.h"

namespace {

// Prints the usual console table and also keeps a copy of each reported run under its full
// benchmark name, so that main can look up times and counters once the benchmarks have ended. A
// lookup that finds nothing gives -1, not an error.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  FigureReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Copies are kept because the figures are printed after this call has returned. A later run
    // with the same name replaces the earlier one.
    for (const Run& r : runs) results[r.benchmark_name()] = r;
  }
  const Run* find(const std::string& name) const {
    const auto it = results.find(name);
    return it == results.end() ? nullptr : &it->second;
  }
  // A missing run and a missing counter both give -1, and the callers scale it like any value:
  // times 100, it prints as -100%.
  double counter(const std::string& name, const std::string& key) const {
    const Run* r = find(name);
    if (!r) return -1;
    const auto it = r->counters.find(key);
    return it == r->counters.end() ? -1 : it->second.value;
  }
  // Real time of a run in microseconds.
  double micros(const std::string& name) const {
    const Run* r = find(name);
    // The adjusted time is per iteration in the benchmark's own unit, so dividing by that unit's
    // multiplier gives seconds first: 2.5 ms is 2.5 * 1e6 / 1e3 = 2500 us.
    return r ? r->GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(r->time_unit) : -1;
  }
  std::map<std::string, Run> results;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  FigureReporter reporter;  // without colours, so that the figure lines stay plain
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  using nib::bench::figure;
  // The lookup needs the exact registered name, including the suffix that Arg(10000) adds.
  const std::string ticks = "BM_GameLevelTickTimes/10000";
  figure("one tick, nine actors: mean", "leave the 1 ms tick to the wait", "%.2f us",
         reporter.counter(ticks, "mean ns") / 1000);
  figure("one tick, nine actors: worst hunt-map tick", "leave the 1 ms tick to the wait", "%.1f us",
         reporter.counter(ticks, "hunt-map worst ns") / 1000);
  figure("one tick, nine actors: worst other tick", "-", "%.1f us",
         reporter.counter(ticks, "other worst ns") / 1000);
  figure("headless ticks per second, waits taken out", "-", "%.0f",
         reporter.counter("BM_GameLevelTicks/10000", "ticks/s"));
  // Iterations(2) and UseRealTime() each add a part to this name, so changing the registration
  // means changing it here too.
  figure("a thread's 1,000 absolute 1 ms sleeps a second, by themselves", "-", "%.2f%% of a core",
         reporter.counter("BM_ThousandWakesASecond/iterations:2/real_time", "core_percent"));
  // The counter is an inverted rate, seconds spent per second of audio rendered: 0.012 prints as
  // 1.2%.
  figure("audio render, 1 s of FM music and the voice", "-", "%.1f%% of a core",
         100 * reporter.counter("BM_RenderOneSecondOfMusicAndVoice", "core_fraction"));
  figure("audio: FM chip and player alone / mixing alone, 1 s", "-", "%.2f%% / %.3f%% of a core",
         100 * reporter.counter("BM_FmSynthesisOneSecond", "core_fraction"),
         100 * reporter.counter("BM_MixOneSecondWithoutTheChip", "core_fraction"));
  figure("audio: 1 s of silence", "nothing", "%.4f%% of a core",
         100 * reporter.counter("BM_RenderOneSecondOfSilence", "core_fraction"));
  figure("frame conversion on the CPU, 320 x 200 / text", "-", "%.0f us / %.0f us",
         reporter.micros("BM_RenderGraphicsFrame"), reporter.micros("BM_RenderTextScreen"));
  figure("CPU picture at 960 x 720: whole frame / one row changed", "-", "%.0f us / %.0f us",
         reporter.micros("BM_SharpScaleWhole"), reporter.micros("BM_SharpScaleOneRow"));
  // The slower of the two views is shown, from microseconds to milliseconds. If one was not run,
  // its -1 loses to the other's time.
  figure("editor: full redrawEditor", "-", "%.2f ms",
         std::max(reporter.micros("BM_RedrawEditorSchematic"),
                  reporter.micros("BM_RedrawEditorPictures")) /
             1000);
  figure("FloodFill, worst case (serpentine / open maze)", "-", "%.1f us",
         std::max(reporter.micros("BM_FloodFillSerpentine"), reporter.micros("BM_FloodFillOpen")));
  return 0;
}
