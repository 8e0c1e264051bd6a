// A scripted desktop probe: tests set the pointer, the last-input tick, the
// game keys and the top-level windows it answers.
#pragma once

#include <mutex>
#include <vector>

#include "platform/desktop/probe.h"

namespace fw::test {

// Answers from public fields that a test fills in. The overrides take the mutex, which is public
// too, so that a test can hold it while changing a field that another thread may be reading.
class FakeProbe final : public platform::desktop::Probe {
public:
    Result<platform::desktop::PointerState> pointer() override {
        std::lock_guard lock(mutex);
        ++pointer_reads;
        // A set error wins over pointer_state, and the read has already been counted.
        if (pointer_error) return error_from_message(*pointer_error);
        return pointer_state;
    }
    std::optional<std::uint64_t> last_input_tick() override {
        std::lock_guard lock(mutex);
        ++tick_reads;
        return tick;
    }
    platform::desktop::GameKeys desktop_game_keys() override {
        std::lock_guard lock(mutex);
        return game_keys;
    }
    Status for_each_top_level_window(
        const std::function<bool(const platform::desktop::TopLevelWindow&)>& visit) override {
        // Windows are copied under the lock and visited after its release, so a visitor can call
        // the probe again without deadlocking on the non-recursive mutex.
        std::vector<platform::desktop::TopLevelWindow> copy;
        {
            std::lock_guard lock(mutex);
            if (enumeration_error) return error_from_message(*enumeration_error);
            copy = windows;
        }
        for (auto& w : copy) {
            // Includes the window that stopped the walk: stopping at the second of three gives 2.
            ++visited;
            if (!visit(w)) break;
        }
        return {};
    }

    std::mutex mutex;
    platform::desktop::PointerState pointer_state;
    std::optional<std::string> pointer_error, enumeration_error;
    std::optional<std::uint64_t> tick;
    platform::desktop::GameKeys game_keys{};
    std::vector<platform::desktop::TopLevelWindow> windows;  // front first
    int pointer_reads = 0, tick_reads = 0, visited = 0;
};

}  // namespace fw::test
