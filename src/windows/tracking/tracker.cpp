/*
 * Compares each sample with what earlier passes remembered and turns the differences into events.
 * A pass sends key, button and activity changes at once and reports whether pointer, windows or
 * pet rectangle changed; only then does the caller gather geometry and ask for the position
 * events. The remembered state has no lock, so one thread must make all the calls.
 */
#include "windows/tracking/tracker.h"

#include <algorithm>
#include <cmath>

#include "windows/overlay/overlay_windows.h"

namespace fw::windows::tracking {

using windows::overlay::finite_or_null;

std::optional<std::pair<double, double>> point_in_window_fraction(
    const std::optional<platform::desktop::ScreenRect>& rect, double x, double y) {
    if (!rect) return std::nullopt;
    double width = static_cast<double>(rect->right) - rect->left;
    double height = static_cast<double>(rect->bottom) - rect->top;
    // Empty and inverted rectangles both stop here, before the division. For a window from 100 to
    // 300, x = 150 gives 0.25; a point outside gives a value below 0 or above 1.
    if (width <= 0 || height <= 0) return std::nullopt;
    return std::pair{(x - rect->left) / width, (y - rect->top) / height};
}

json modifier_state_json(const platform::desktop::Modifiers& m) {
    return {{"ctrlKey", m.ctrl}, {"altKey", m.alt}, {"shiftKey", m.shift}, {"metaKey", m.meta}};
}

// An empty pet_live equals neither true nor false, so the next comparison must differ even if the
// pointer never moved. Button states and the last tick are kept.
void Tracker::rest() { last_.pet_live.reset(); }

bool Tracker::input_check_due(std::chrono::steady_clock::time_point now, bool pet_live) const {
    // With no earlier check the first one is due at once.
    return pet_live && (!last_input_check_ || now - *last_input_check_ >= kInputCheckPeriod);
}

Tracker::Pass Tracker::pass(const Sample& s) {
    Pass out;
    auto& ev = out.events;

    if (s.input_checked) {
        // Stored even when the tick could not be read, so a failing read is retried after 350 ms,
        // not on the next pass.
        last_input_check_ = s.now;
        if (s.last_input_tick && *s.last_input_tick != last_tick_) {
            last_tick_ = *s.last_input_tick;
            ev.push_back({"main", "desktop-active", nullptr});
        }
    }

    if (s.skin_exists) {
        if (s.game_keys) {
            const auto& keys = *s.game_keys;
            // left and right are sent as held states, drop and restart as presses: with drop held
            // down, a later change of left sends drop as false.
            if (keys != game_) {
                ev.push_back({std::nullopt,
                              "skin-pointer",
                              {{"type", "game"},
                               {"left", keys[0]},
                               {"right", keys[1]},
                               {"drop", keys[2] && !game_[2]},
                               {"restart", keys[3] && !game_[3]}}});
                game_ = keys;
            }
        } else {
            // Forgetting the keys makes one still held when the game comes back count as a new
            // press.
            game_ = {};
        }
    }

    for (int button : {1, 2}) {
        bool down = button == 1 ? s.pointer.left : s.pointer.right;
        bool& last = button == 1 ? left_ : right_;
        if (down == last) continue;
        // Recorded before the pet and widget are looked at, so a button already held when the pet
        // goes live causes no late press.
        last = down;
        if (s.pet_live) ev.push_back({std::nullopt, "input", {{"type", "button"}, {"button", button}, {"down", down}}});
        if (button == 1 && down) {
            if (s.pet_live) ev.push_back({"main", "desktop-click", modifier_state_json(s.pointer.modifiers)});
            if (s.widget_exists) ev.push_back({std::nullopt, "impact", {{"kick", false}}});
        }
    }

    // The right button is left out: its change is sent above but does not by itself make the
    // position events due.
    Detector now{s.pet_live,
                 s.widget_exists,
                 s.skin_exists,
                 s.pointer.x,
                 s.pointer.y,
                 s.pointer.left,
                 s.pet_live ? s.pet_rect : std::nullopt};
    if (now == last_) return out;
    last_ = now;
    out.changed = true;
    return out;
}

std::vector<Event> Tracker::pointer_events(const Sample& s, const Geometry& g) const {
    std::vector<Event> ev;
    const double x = s.pointer.x, y = s.pointer.y;
    // A zero length divides by 1, and the result is not clamped: p = 50 with origin 100 and length
    // 200 gives -0.25.
    auto fraction = [](double p, std::int64_t origin, std::uint32_t length) {
        return (p - static_cast<double>(origin)) / (length == 0 ? 1.0 : static_cast<double>(length));
    };

    // The snow window takes precedence over the skin; while it exists but its rectangle is
    // unknown, no hover is sent.
    if (g.snow_exists) {
        if (g.snow_rect) {
            const auto& r = *g.snow_rect;
            ev.push_back({std::nullopt,
                          "skin-pointer",
                          {{"type", "hover"},
                           {"x", finite_or_null(fraction(x, r.position.x, r.size.width))},
                           {"y", finite_or_null(fraction(y, r.position.y, r.size.height))},
                           {"down", s.pointer.left}}});
        }
    } else if (s.skin_exists) {
        auto uv = point_in_window_fraction(g.skin_rect, x, y);
        if (uv && uv->first >= 0 && uv->first <= 1 && uv->second >= 0 && uv->second <= 1)
            ev.push_back({"skin", "skin-pointer", {{"type", "hover"}, {"x", uv->first}, {"y", uv->second}}});
        else
            ev.push_back({"skin", "skin-pointer", {{"type", "leave"}}});
    }

    if (s.pet_live) {
        ev.push_back({"main", "pet-pointer", {{"x", finite_or_null(x)}, {"y", finite_or_null(y)}}});
        if (s.pet_rect) {
            const auto& r = *s.pet_rect;
            double u = fraction(x, r.position.x, r.size.width);
            double v = fraction(y, r.position.y, r.size.height);
            ev.push_back({std::nullopt, "cursor", {{"u", finite_or_null(u)}, {"v", finite_or_null(v)}}});
            // Maps 0..1 to -1..1 and holds the ends: 0.75 gives 0.5, while 1.5 gives 2 and is cut
            // to 1.
            auto axis = [](double f) { return finite_or_null(std::clamp(2 * f - 1, -1.0, 1.0)); };
            ev.push_back({std::nullopt, "input", {{"type", "move"}, {"x", axis(u)}, {"y", axis(v)}}});
        }
    }

    if (s.widget_exists && g.widget_frame) ev.push_back({"widget", "frame", *g.widget_frame});
    return ev;
}

}  // namespace fw::windows::tracking
