// The skin layer behind the desktop icons and the widget window's fit to the
// monitor under the pointer.
#pragma once

#include <optional>

#include "core/json.h"
#include "core/result.h"
#include "shell/shell.h"

namespace fw::windows::overlay {

inline constexpr const char* kDesktopNotFound = "未找到桌面";

inline std::string desktop_not_found_error() { return kDesktopNotFound; }

// The answer of "widget-pointer" when no monitor holds the pointer.
inline std::string locate_cursor_error() { return "无法定位光标所在屏幕"; }

// Puts the skin window behind the desktop icons over the monitor's whole
// rectangle (the platform's own messages on failure).
Status attach_behind_desktop_icons(shell::Window& window, const shell::Monitor& monitor);

// Click-through, moved and sized to the monitor's whole rectangle, shown,
// then attached behind the desktop icons.
Status place_skin_window(shell::Window& window, const shell::Monitor& monitor);

// The placement result unchanged; when it failed, the skin window and the
// snow window are destroyed first (their own errors ignored).
Status destroy_skin_layers(Status placement, shell::Window& skin, shell::Shell& shell);

// What `widget_pointer` last fitted the widget window to.
struct FitRecord {
    bool fitted = false;
    shell::PhysicalRect area;
};

// The pointer as fractions {u, v} of the monitor under it, after refitting
// the widget window to that monitor when it is not the one last fitted.
// Nothing when there is no monitor there or the refit failed.
std::optional<json> widget_pointer(shell::Shell& shell, shell::Window& widget, double x, double y, FitRecord& fit);

}  // namespace fw::windows::overlay
