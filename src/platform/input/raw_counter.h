// The counting half of the desktop input thread: turns raw key and mouse
// records into "background-count" payloads. It only counts; key identities
// never leave it.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "core/json.h"

namespace fw::platform::input {

// Mouse button flags of a raw mouse record (the system's own values; the
// Linux backend translates X buttons into them).
inline constexpr std::uint16_t kLeftDown = 0x0001;
inline constexpr std::uint16_t kLeftUp = 0x0002;
inline constexpr std::uint16_t kRightDown = 0x0004;
inline constexpr std::uint16_t kMiddleDown = 0x0010;
inline constexpr std::uint16_t kBackDown = 0x0040;
inline constexpr std::uint16_t kForwardDown = 0x0100;
inline constexpr std::uint16_t kWheel = 0x0400;
inline constexpr std::uint16_t kHorizontalWheel = 0x0800;
inline constexpr int kWheelDelta = 120;

struct CounterState {
    std::bitset<256> held;  // keys currently down, by key code
    std::int32_t wheel_remainder = 0;
    bool count = false;  // system-wide counting of keys, buttons, wheel
    bool pet = false;    // key taps for the pet

    void reset_counting() {
        held.reset();
        wheel_remainder = 0;
    }
};

// A raw key record. `code` indexes the held set (a virtual-key code on
// Windows, an X keycode on Linux); `modifier` marks Shift/Ctrl/Alt/Win keys,
// which never count as presses. Returns {"keyboard": 1} for a new press.
std::optional<json> key_record(CounterState& state, std::uint32_t code, bool modifier, bool key_up);

// The counts of one raw mouse record, or nothing. Updates the wheel remainder.
std::optional<json> mouse_button_counts(CounterState& state, std::uint16_t button_flags, std::uint16_t button_data);

// A raw mouse record as the thread sees it: only while counting, only with flags.
std::optional<json> mouse_record(CounterState& state, std::uint16_t button_flags, std::uint16_t button_data);

}  // namespace fw::platform::input
