/*
 * Places the skin window behind the desktop icons and keeps the widget window fitted to the
 * monitor under the pointer. Placement hands its status to the teardown, which removes both the
 * skin and snow windows on failure and passes the status on.
 */
#include "windows/overlay/desktop_layers.h"

#include <cmath>

#include "windows/overlay/overlay_windows.h"
#include "windows/overlay/overlays.h"

namespace fw::windows::overlay {

Status attach_behind_desktop_icons(shell::Window& window, const shell::Monitor& monitor) {
    return window.attach_behind_desktop_icons(monitor.area);
}

Status place_skin_window(shell::Window& window, const shell::Monitor& monitor) {
    FW_TRY_VOID(window.set_ignore_cursor_events(true));
    FW_TRY_VOID(window.set_position(monitor.area.position));
    FW_TRY_VOID(window.set_size(monitor.area.size));
    FW_TRY_VOID(window.show());
    return attach_behind_desktop_icons(window, monitor);
}

Status destroy_skin_layers(Status placement, shell::Window& skin, shell::Shell& shell) {
    if (!placement) {
        (void)skin.destroy();
        if (auto snow = shell.find_window(kSnowLabel)) (void)snow->destroy();
    }
    return placement;
}

std::optional<json> widget_pointer(shell::Shell& shell, shell::Window& widget, double x, double y, FitRecord& fit) {
    // Floor, not truncation: x = -0.5 becomes -1, which belongs to a monitor on the left.
    auto monitor = shell.monitor_from_point({to_i32_saturating(std::floor(x)), to_i32_saturating(std::floor(y))});
    if (!monitor) return std::nullopt;
    const shell::PhysicalRect& area = monitor->area;
    if (!fit.fitted || fit.area != area) {
        if (!widget.set_position(area.position)) return std::nullopt;
        if (!widget.set_size(area.size)) return std::nullopt;
        // Recorded after both calls succeed, so a failed refit is not taken for a fitted window.
        fit.fitted = true;
        fit.area = area;
    }
    double width = area.size.width == 0 ? 1.0 : static_cast<double>(area.size.width);
    double height = area.size.height == 0 ? 1.0 : static_cast<double>(area.size.height);
    // On a monitor starting at 1920 and 1920 wide, x = 2400 gives u = 0.25.
    double u = (x - area.position.x) / width;
    double v = (y - area.position.y) / height;
    return json{{"u", finite_or_null(u)}, {"v", finite_or_null(v)}};
}

}  // namespace fw::windows::overlay
