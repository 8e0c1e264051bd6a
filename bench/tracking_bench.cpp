// The tracking loop's cost per pass while the pet lives and the pointer is
// still: the decision itself, and the X11 reads a pass makes (the pointer
// with its buttons every pass, the idle time at most every 350 ms). Run under
// a display (Xvfb) for the X11 figures. CPU share = time per pass / 16 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/desktop/probe.h"
#include "windows/tracking/tracker.h"

using namespace fw;

namespace {

void BM_DecideStillPointer(benchmark::State& state) {
    windows::tracking::Tracker tracker;
    windows::tracking::Sample s;
    s.pet_live = true;
    s.pointer.x = 700;
    s.pointer.y = 500;
    s.pet_rect = shell::PhysicalRect{{500, 400}, {400, 200}};
    tracker.pass(s);
    for (auto _ : state) {
        s.now += std::chrono::milliseconds(16);
        auto p = tracker.pass(s);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DecideStillPointer);

void BM_X11PointerRead(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    auto probe = platform::desktop::system_probe();
    for (auto _ : state) {
        auto p = probe->pointer();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_X11PointerRead);

void BM_X11IdleRead(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    auto probe = platform::desktop::system_probe();
    for (auto _ : state) {
        auto t = probe->last_input_tick();
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_X11IdleRead);

}  // namespace

BENCHMARK_MAIN();
