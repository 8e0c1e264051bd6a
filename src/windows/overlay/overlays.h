// The overlay windows' shared state: what `display` last stored for the pet,
// widget and skin windows, the drag of the pet, its long-idle playback status
// and whether the pet window is live. One instance per process, reached by
// type from the commands and from the tracking thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/json.h"
#include "shell/shell.h"

namespace fw::platform::desktop {
class Probe;
}

namespace fw::windows::overlay {

inline constexpr const char* kPetLabel = "pet";
inline constexpr const char* kWidgetLabel = "widget";
inline constexpr const char* kSkinLabel = "skin";
inline constexpr const char* kSnowLabel = "snow";

// A JSON value behind its own lock: read as a copy, replaced whole.
class LockedJson {
public:
    json get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(json value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs f(value&) under the lock and answers what it answers.
    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(value_);
    }

private:
    mutable std::mutex mutex_;
    json value_;  // null at start
};

class Overlays {
public:
    // The desktop probe of the tracking loop and the surface list; the
    // system's when none is given.
    explicit Overlays(std::shared_ptr<platform::desktop::Probe> desktop = nullptr);

    // Cursor minus the pet window's outer position when the page reported a
    // grab; absent while no drag is under way.
    std::optional<std::pair<double, double>> grab_offset() const;
    void set_grab_offset(std::optional<std::pair<double, double>> offset);
    // Runs f(std::optional<pair>&) with the grab offset locked.
    template <class F>
    auto with_grab_offset(F&& f) {
        std::lock_guard lock(grab_mutex_);
        return f(grab_offset_);
    }

    LockedJson skin_options;
    LockedJson pet_options;
    LockedJson widget_options;
    LockedJson playback_status;

    // Serialises every `display` call for its whole duration.
    std::mutex display_lock;

    // True while the pet window exists and is meant to be seen.
    std::atomic<bool> pet_alive{false};

    platform::desktop::Probe& desktop() const { return *desktop_; }

private:
    mutable std::mutex grab_mutex_;
    std::optional<std::pair<double, double>> grab_offset_;
    std::shared_ptr<platform::desktop::Probe> desktop_;
};

// The window labelled `pet` when it exists and the pet is live.
std::shared_ptr<shell::Window> live_pet_window(shell::Shell& shell, const Overlays& overlays);

}  // namespace fw::windows::overlay
