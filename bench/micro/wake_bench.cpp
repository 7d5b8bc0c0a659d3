// SPDX-License-Identifier: GPL-2.0-or-later
// What a thousand 1 ms sleeps a second cost a thread on this machine by themselves: the floor
// under the program thread's share in play, which runs one tick per wake.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <time.h>

namespace {

double threadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One second of absolute 1 ms sleeps with the least timer slack, as the program thread sleeps.
void BM_ThousandWakesASecond(benchmark::State& state) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  double cpu = 0;
  for (auto _ : state) {
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    const double c0 = threadCpuSeconds();
    for (int i = 0; i < 1000; ++i) {
      next.tv_nsec += 1000000;
      if (next.tv_nsec >= 1000000000) {
        next.tv_nsec -= 1000000000;
        ++next.tv_sec;
      }
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
      }
    }
    cpu += threadCpuSeconds() - c0;
  }
  state.counters["core_percent"] = 100 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ThousandWakesASecond)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
