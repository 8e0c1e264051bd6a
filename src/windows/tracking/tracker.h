// The decisions of the tracking loop, kept apart from the reading of the
// desktop: each pass is given what was sampled and answers the events to
// send. The loop (tracking_loop.h) does the reading and the sending.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/desktop/probe.h"
#include "shell/shell.h"

namespace fw::windows::tracking {

inline constexpr std::chrono::milliseconds kActivePeriod{16};
inline constexpr std::chrono::milliseconds kRestPeriod{200};
inline constexpr std::chrono::milliseconds kInputCheckPeriod{350};

struct Event {
    std::optional<std::string> label;  // nothing: to every window
    std::string name;
    json payload;
    bool operator==(const Event&) const = default;
};

// What one pass read, before any decision.
struct Sample {
    std::chrono::steady_clock::time_point now;
    bool pet_live = false;
    bool widget_exists = false;
    bool skin_exists = false;
    platform::desktop::PointerState pointer;
    // Read only when input_check_due said so; nothing when the read failed.
    bool input_checked = false;
    std::optional<std::uint64_t> last_input_tick;
    // Present while the skin window exists and its sticker game is on.
    std::optional<platform::desktop::GameKeys> game_keys;
    // The live pet window's inner rectangle, when it could be read. Part of
    // the change test: a still pointer over a moving pet still changes what
    // lies under it.
    std::optional<shell::PhysicalRect> pet_rect;
};

// Window rectangles read after a change, for the position events.
struct Geometry {
    bool snow_exists = false;
    std::optional<shell::PhysicalRect> snow_rect;            // inner
    std::optional<platform::desktop::ScreenRect> skin_rect;  // the whole window
    std::optional<json> widget_frame;                        // widget_pointer's answer
};

// (u, v) of a point in a window's rectangle; nothing when the rectangle is
// empty.
std::optional<std::pair<double, double>> point_in_window_fraction(
    const std::optional<platform::desktop::ScreenRect>& rect, double x, double y);

// {ctrlKey, altKey, shiftKey, metaKey}.
json modifier_state_json(const platform::desktop::Modifiers& modifiers);

class Tracker {
public:
    // No overlay window exists: forget the pet's state so that the first
    // pass after a window appears sends the position events.
    void rest();

    bool input_check_due(std::chrono::steady_clock::time_point now, bool pet_live) const;

    struct Pass {
        std::vector<Event> events;
        bool changed = false;  // the position events are due (call pointer_events)
    };
    Pass pass(const Sample& sample);

    // The position events of a changed pass.
    std::vector<Event> pointer_events(const Sample& sample, const Geometry& geometry) const;

private:
    struct Detector {
        std::optional<bool> pet_live;  // nothing: unknown, after a rest
        bool widget = false, skin = false;
        double x = 0, y = 0;
        bool left = false;
        std::optional<shell::PhysicalRect> pet_rect;
        bool operator==(const Detector&) const = default;
    };

    std::optional<std::chrono::steady_clock::time_point> last_input_check_;
    std::uint64_t last_tick_ = 0;
    platform::desktop::GameKeys game_{};
    bool left_ = false, right_ = false;
    Detector last_;
};

}  // namespace fw::windows::tracking
