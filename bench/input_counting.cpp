// The counting path of a key press as far as it runs without Qt, through the
// app's own input sink (app/input_sink.h): the key record, the check that the
// main window is in the background (a window lookup and the focus flag the
// shell keeps for other threads), the payload and the pet's tap, and the
// shell's burst queue (event_burst.h), which writes the JSON text on the
// input thread. The shell is the test double with the burst queue of the Qt
// shell in place of its recording; the windows are a background main window
// and a live pet.
//
// KeyPressAndRelease is the input thread's share; DeliveryOfABurst adds the
// UI thread's share before Qt (taking the burst and each window's message
// text) for a burst of `presses` presses, which is what one delivery carries
// at about 1,000 keys a second and the 16 ms hold. Qt's signal, the channel's
// write and the wake-up are left out: bench/key-rate.mjs measures those in
// the real app.
#include <benchmark/benchmark.h>

#include "app/input_sink.h"
#include "platform/input/input_service.h"
#include "platform/input/raw_counter.h"
#include "shell/event_burst.h"
#include "support/fake_shell.h"
#include "windows/overlay/overlays.h"

using namespace fw;
using namespace fw::platform::input;

namespace {

class BurstShell final : public test::FakeShell {
public:
    Status emit_all_coalesced(std::vector<std::pair<std::string, json>> events) override {
        if (burst.add(events)) posted += 1;
        return {};
    }
    shell::EventBurst burst;
    std::size_t posted = 0;
};

struct Desktop {
    BurstShell shell;
    std::shared_ptr<windows::overlay::Overlays> overlays = std::make_shared<windows::overlay::Overlays>();
    InputSink sink;
    CounterState counter;

    explicit Desktop(bool main_in_front = false) {
        shell::WindowOptions main;
        main.label = "main";
        (void)shell.create_window(main);
        shell.window("main")->focused = main_in_front;
        overlays->pet_alive = true;
        sink = app::input_sink(shell, overlays);
        counter.count = true;
        counter.pet = true;
    }
    // What the UI thread does with one delivery before Qt: each window's share.
    std::size_t deliver() {
        std::size_t bytes = 0;
        for (auto events = shell.burst.take(); !events.empty(); events = shell.burst.take()) {
            auto main = shell::window_share(events, [](const std::string& n) { return n == "background-count"; });
            auto pet = shell::window_share(events, [](const std::string& n) { return n == "input"; });
            bytes += main.joined.size() + pet.joined.size() + (main.alone ? 1 : 0) + (pet.alone ? 1 : 0);
        }
        return bytes;
    }
};

void press(Desktop& d, std::uint32_t& code) {
    if (auto p = key_record(d.counter, code, false, false)) emit_count(d.sink, *p);
    (void)key_record(d.counter, code, false, true);
    code = 30 + (code + 1) % 40;
}

void KeyPressAndRelease(benchmark::State& state) {
    Desktop d;
    std::uint32_t code = 30;
    std::size_t bytes = 0, i = 0;
    for (auto _ : state) {
        press(d, code);
        // Keep the queue from growing; the taking is measured below.
        if (++i % 1024 == 0) {
            state.PauseTiming();
            bytes += d.deliver();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KeyPressAndRelease);

void DeliveryOfABurst(benchmark::State& state) {
    Desktop d;
    std::uint32_t code = 30;
    std::size_t bytes = 0;
    const auto presses = state.range(0);
    for (auto _ : state) {
        for (auto i = 0; i < presses; ++i)
            press(d, code);
        bytes += d.deliver();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * presses);
    state.counters["posts"] =
        benchmark::Counter(static_cast<double>(d.shell.posted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(DeliveryOfABurst)->Arg(1)->Arg(16);

void MainInFront(benchmark::State& state) {
    Desktop d(true);
    std::uint32_t code = 30;
    for (auto _ : state)
        press(d, code);
    if (d.shell.posted) state.SkipWithError("counted while the main window was in front");
}
BENCHMARK(MainInFront);

void HeldKeyRepeat(benchmark::State& state) {
    CounterState counter;
    counter.pet = true;
    (void)key_record(counter, 30, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(key_record(counter, 30, false, false));
}
BENCHMARK(HeldKeyRepeat);

void WheelNotch(benchmark::State& state) {
    Desktop d;
    std::size_t bytes = 0, i = 0;
    for (auto _ : state) {
        if (auto p = mouse_record(d.counter, kWheel, static_cast<std::uint16_t>(60))) emit_count(d.sink, *p);
        if (++i % 1024 == 0) {
            state.PauseTiming();
            bytes += d.deliver();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(WheelNotch);

}  // namespace

BENCHMARK_MAIN();
