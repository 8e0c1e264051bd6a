/*
 * Turns single key and mouse records into count payloads, or nothing when a record adds no count.
 * CounterState carries what one record cannot tell: which keys are held, so a press counts once
 * until its release, and wheel movement short of a full step.
 */
#include "platform/input/raw_counter.h"

#include <cstdlib>

namespace fw::platform::input {

std::optional<json> key_record(CounterState& state, std::uint32_t code, bool modifier, bool key_up) {
    if (!state.count && !state.pet) return std::nullopt;
    if (code > 254 || modifier) return std::nullopt;
    if (key_up) {
        state.held.reset(code);
        return std::nullopt;
    }
    if (state.held.test(code)) return std::nullopt;  // auto-repeat, or a missed release
    state.held.set(code);
    return json{{"keyboard", 1}};
}

std::optional<json> mouse_button_counts(CounterState& state, std::uint16_t flags, std::uint16_t data) {
    json counts = json::object();
    static constexpr struct {
        std::uint16_t flag;
        const char* name;
    } kButtons[] = {
        {kLeftDown, "left"}, {kRightDown, "right"},     {kMiddleDown, "middle"},
        {kBackDown, "back"}, {kForwardDown, "forward"},
    };
    for (const auto& b : kButtons)
        if (flags & b.flag) counts[b.name] = 1;
    if (flags & kWheel) {
        // The cast restores the sign: 0xFF88 adds -120. Three moves of 50 reach 150, which counts
        // 1 and keeps 30.
        state.wheel_remainder += static_cast<std::int16_t>(data);
        if (std::abs(state.wheel_remainder) >= kWheelDelta) {
            counts["wheel"] = std::abs(state.wheel_remainder) / kWheelDelta;
            state.wheel_remainder %= kWheelDelta;  // truncates toward zero: the sign stays
        }
    }
    // Reached by a button release or a short wheel move; the latter has still updated the
    // remainder.
    if (counts.empty()) return std::nullopt;
    return counts;
}

std::optional<json> mouse_record(CounterState& state, std::uint16_t flags, std::uint16_t data) {
    if (!state.count || flags == 0) return std::nullopt;
    return mouse_button_counts(state, flags, data);
}

}  // namespace fw::platform::input
