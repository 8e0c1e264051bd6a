// Cost of one raw input event on the input thread: decode, count, and the
// payload serialised as the shell does when it emits "background-count".
#include <benchmark/benchmark.h>

#include "platform/input/input_service.h"
#include "platform/input/raw_counter.h"

using namespace fw::platform::input;

static void KeyPressAndRelease(benchmark::State& state) {
    CounterState counter;
    counter.count = true;
    InputSink sink;
    std::size_t bytes = 0;
    sink.main_in_background = [] { return true; };
    sink.background_count = [&](const fw::json& payload) { bytes += payload.dump().size(); };
    std::uint32_t code = 30;
    for (auto _ : state) {
        if (auto p = key_record(counter, code, false, false)) emit_count(sink, *p);
        key_record(counter, code, false, true);
        code = 30 + (code + 1) % 40;
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KeyPressAndRelease);

static void HeldKeyRepeat(benchmark::State& state) {
    CounterState counter;
    counter.pet = true;
    key_record(counter, 30, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(key_record(counter, 30, false, false));
}
BENCHMARK(HeldKeyRepeat);

static void WheelNotch(benchmark::State& state) {
    CounterState counter;
    counter.count = true;
    InputSink sink;
    std::size_t bytes = 0;
    sink.main_in_background = [] { return true; };
    sink.background_count = [&](const fw::json& payload) { bytes += payload.dump().size(); };
    for (auto _ : state) {
        if (auto p = mouse_record(counter, kWheel, static_cast<std::uint16_t>(60))) emit_count(sink, *p);
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(WheelNotch);

static void MainInFront(benchmark::State& state) {
    CounterState counter;
    counter.count = true;
    InputSink sink;
    sink.main_in_background = [] { return false; };
    sink.background_count = [](const fw::json&) {};
    std::uint32_t code = 30;
    for (auto _ : state) {
        if (auto p = key_record(counter, code, false, false)) emit_count(sink, *p);
        key_record(counter, code, false, true);
    }
}
BENCHMARK(MainInFront);

BENCHMARK_MAIN();
