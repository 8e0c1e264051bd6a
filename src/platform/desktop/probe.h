// What the overlay windows read of the desktop besides their own windows:
// the pointer with its buttons and modifier keys, the time of the last user
// input, whether the desktop itself has the focus, the held game keys, and
// the top-level windows front to back with the attributes the surface list
// filters on. The system's probe reads them from X11 or Win32; tests script a
// fake.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace fw::platform::desktop {

struct Modifiers {
    bool ctrl = false, alt = false, shift = false, meta = false;
    bool operator==(const Modifiers&) const = default;
};

// The pointer in physical screen pixels and the mouse buttons held now.
struct PointerState {
    double x = 0, y = 0;
    bool left = false, right = false;
    Modifiers modifiers;
    bool operator==(const PointerState&) const = default;
};

// Left, right, top, bottom in physical screen pixels (right and bottom
// exclusive).
struct ScreenRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

// One top-level window as the surface list sees it.
struct TopLevelWindow {
    std::uint64_t handle = 0;
    bool visible = false;
    bool minimized = false;
    bool no_activate = false;                // can never take the focus
    bool tool_window = false;                // a palette, panel or other helper window
    bool transparent = false;                // passes the pointer through
    bool cloaked = false;                    // on another virtual desktop, or suspended
    std::optional<ScreenRect> frame_bounds;  // the visible frame
    std::optional<ScreenRect> window_rect;   // the whole window
    std::string class_name;
    bool desktop_or_taskbar = false;  // the desktop itself or a task bar
    bool own = false;                 // a window of this process (the main window, a pop-up)
};

// Left, right, drop, restart.
using GameKeys = std::array<bool, 4>;

class Probe {
public:
    virtual ~Probe() = default;
    virtual Result<PointerState> pointer() = 0;
    // The system's tick of the last user input; the same value while there
    // is no new input. Nothing when it cannot be read.
    virtual std::optional<std::uint64_t> last_input_tick() = 0;
    // The held states of Left, Right, Space and R while the desktop itself
    // has the focus; all up otherwise.
    virtual GameKeys desktop_game_keys() = 0;
    // Visits the top-level windows front first until the visitor answers
    // false.
    virtual Status for_each_top_level_window(const std::function<bool(const TopLevelWindow&)>& visit) = 0;
};

// The probe of this platform (X11 or Win32).
std::shared_ptr<Probe> system_probe();

}  // namespace fw::platform::desktop
