/*
 * Drives the tracker from live readings. Each pass finds the overlay windows, samples the pointer
 * and keys, lets the tracker decide and sends its events, then reads window geometry only if
 * something changed. The tracker and the widget's fit record persist between passes, and the
 * pass's answer sets the sleep before the next one.
 */
#include "windows/tracking/tracking_loop.h"

#include <thread>

#include "app/shared_state.h"
#include "app/thread_bodies.h"
#include "windows/overlay/overlay_windows.h"

namespace fw::windows::tracking {

TrackingLoop::TrackingLoop(shell::Shell& shell, std::shared_ptr<overlay::Overlays> overlays)
    : shell_(shell), overlays_(std::move(overlays)) {}

std::chrono::milliseconds TrackingLoop::pass() {
    auto pet = overlay::live_pet_window(shell_, *overlays_);
    auto widget = shell_.find_window(overlay::kWidgetLabel);
    auto skin = shell_.find_window(overlay::kSkinLabel);
    // The fit record belongs to one widget window; a window opened later must start from an empty
    // one.
    if (!widget) fit_ = {};
    if (!pet && !widget && !skin) {
        tracker_.rest();
        return kRestPeriod;
    }
    auto pointer = overlays_->desktop().pointer();
    // Leaves the tracker untouched, so a change missed here still shows as a difference on the
    // next pass that can read the pointer.
    if (!pointer) return kActivePeriod;

    Sample s = sample(pet != nullptr, widget != nullptr, skin != nullptr);
    s.pointer = *pointer;
    // Stays true when the UI thread call fails, which keeps the active pace.
    bool pet_on_screen = true;
    if (pet) {
        // One trip to the UI thread for both halves of the rectangle and
        // whether the window is on screen at all.
        struct PetFacts {
            std::optional<shell::PhysicalRect> rect;
            bool on_screen = false;
        };
        auto facts = shell_.call_on_ui_thread([&]() -> PetFacts {
            PetFacts f;
            // Unreadable visibility counts as hidden, an unreadable minimised state as not
            // minimised.
            f.on_screen = pet->is_visible().value_or(false) && !pet->is_minimized().value_or(false);
            auto position = pet->inner_position();
            auto size = pet->inner_size();
            if (position && size) f.rect = shell::PhysicalRect{*position, *size};
            return f;
        });
        if (facts) {
            s.pet_rect = facts->rect;
            pet_on_screen = facts->on_screen;
        }
    }
    // The tracker must decide first, since it tells whether geometry is needed. Button events
    // therefore go out ahead of the position events of the same pass.
    auto decided = tracker_.pass(s);
    send(decided.events);
    if (decided.changed) send(tracker_.pointer_events(s, geometry(s, widget, skin)));
    // A minimised or hidden pet follows nothing on screen: with no widget or
    // skin to serve, the loop runs at its resting pace.
    return pet_on_screen || widget || skin ? kActivePeriod : kRestPeriod;
}

Sample TrackingLoop::sample(bool pet_live, bool widget, bool skin) {
    Sample s;
    s.now = std::chrono::steady_clock::now();
    s.pet_live = pet_live;
    s.widget_exists = widget;
    s.skin_exists = skin;
    auto& desktop = overlays_->desktop();
    // The same s.now is tested here and stored by the tracker, so the check period runs from one
    // sample time to the next.
    if (tracker_.input_check_due(s.now, pet_live)) {
        s.input_checked = true;
        s.last_input_tick = desktop.last_input_tick();
    }
    if (skin) {
        // Read under the options' lock without copying them. A missing game member yields null,
        // which counts as off.
        bool game_on = overlays_->skin_options.with(
            [](const json& o) { return overlay::is_true(overlay::member(overlay::member(o, "game"), "enabled")); });
        if (game_on) s.game_keys = desktop.desktop_game_keys();
    }
    return s;
}

Geometry TrackingLoop::geometry(const Sample& s, const std::shared_ptr<shell::Window>& widget,
                                const std::shared_ptr<shell::Window>& skin) {
    Geometry g;
    // The skin's rectangle is read only without a snow window, matching the choice the tracker
    // makes.
    if (auto snow = shell_.find_window(overlay::kSnowLabel)) {
        g.snow_exists = true;
        auto position = snow->inner_position();
        auto size = snow->inner_size();
        if (position && size) g.snow_rect = shell::PhysicalRect{*position, *size};
    } else if (skin) {
        auto position = skin->outer_position();
        auto size = skin->outer_size();
        // Position and size become edges: x = 100 with width 800 gives right = 900, clamped to the
        // 32-bit range.
        if (position && size)
            g.skin_rect = platform::desktop::ScreenRect{position->x, position->y,
                                                        overlay::offset_clamped(position->x, size->width),
                                                        overlay::offset_clamped(position->y, size->height)};
    }
    if (widget) g.widget_frame = overlay::widget_pointer(shell_, *widget, s.pointer.x, s.pointer.y, fit_);
    return g;
}

// Results are dropped on purpose: a window may close between the lookup and the send, and the
// remaining events must still go out.
void TrackingLoop::send(const std::vector<Event>& events) {
    for (const auto& e : events) {
        if (e.label)
            (void)shell_.emit_to_window(*e.label, e.name, e.payload);
        else
            (void)shell_.emit_all(e.name, e.payload);
    }
}

void tracking_loop(shell::Shell& shell, std::shared_ptr<overlay::Overlays> overlays) {
    TrackingLoop loop(shell, std::move(overlays));
    // The wait follows the work, so a period is the pass's own time plus the 16 or 200 ms.
    for (;;)
        std::this_thread::sleep_for(loop.pass());
}

}  // namespace fw::windows::tracking

namespace fw::windows {

void run_tracking_loop(shell::Shell& shell, app::SharedState& state) {
    auto overlays = state.get<overlay::Overlays>();
    // Without overlay state the function returns at once; otherwise it never does, and the shell
    // must outlive the loop, which keeps a reference to it.
    if (!overlays) return;
    tracking::tracking_loop(shell, std::move(overlays));
}

}  // namespace fw::windows
