/*
 * Turns the desktop's top-level windows into a JSON list of rectangles. The command admits three
 * window labels, takes the probe from the shared overlay state and walks the windows; each passes
 * one filter, and the walk ends once the list is full.
 */
#include "windows/surfaces/surfaces.h"

#include <string>

#include "app/command_bodies.h"
#include "windows/overlay/overlays.h"

namespace fw::windows::surfaces {

std::optional<json> surface_of(const platform::desktop::TopLevelWindow& w) {
    if (!w.visible || w.minimized) return std::nullopt;
    // Overlays, palettes and click-through layers are never surfaces.
    if (w.no_activate || w.tool_window || w.transparent) return std::nullopt;
    if (w.cloaked) return std::nullopt;
    // The frame bounds win over the window rectangle, which on Windows can include invisible
    // resize borders.
    const auto& rect = w.frame_bounds ? w.frame_bounds : w.window_rect;
    if (!rect) return std::nullopt;
    // Widened before subtracting: left -2000000000 and right 2000000000 give 4000000000, which 32
    // bits signed cannot hold. An inverted rectangle comes out negative and fails the minimum.
    std::int64_t width = static_cast<std::int64_t>(rect->right) - rect->left;
    std::int64_t height = static_cast<std::int64_t>(rect->bottom) - rect->top;
    if (width < kMinWidth || height < kMinHeight) return std::nullopt;
    if (w.desktop_or_taskbar) return std::nullopt;
    for (const char* name : {"WorkerW", "Progman", "Shell_TrayWnd", "Shell_SecondaryTrayWnd"})
        if (w.class_name == name) return std::nullopt;
    json surface{
        {"id", std::to_string(w.handle)}, {"x", rect->left}, {"y", rect->top}, {"width", width}, {"height", height}};
    // This program's own windows hide what lies behind them, but the pet
    // never stands on them.
    if (w.own) surface["own"] = true;
    return surface;
}

bool collect_surface(const platform::desktop::TopLevelWindow& window, json& list) {
    // Guards a list that is already full; the last line stops the walk as soon as the 64th entry
    // is in.
    if (list.size() >= kMaxSurfaces) return false;
    if (auto s = surface_of(window)) list.push_back(std::move(*s));
    return list.size() < kMaxSurfaces;
}

Result<json> list_surfaces(platform::desktop::Probe& probe) {
    json list = json::array();
    // A failed walk returns its error, and the entries gathered so far are dropped.
    FW_TRY_VOID(probe.for_each_top_level_window([&](const auto& w) { return collect_surface(w, list); }));
    return list;
}

}  // namespace fw::windows::surfaces

namespace fw::commands {

CommandResult surfaces(const CommandContext& ctx) {
    if (ctx.label != "main" && ctx.label != "skin" && ctx.label != "snow")
        return error_from_message("窗口不支持此操作");
    auto overlays = ctx.get<windows::overlay::Overlays>();
    if (!overlays) return error_from_message("overlay state is not available");
    return windows::surfaces::list_surfaces(overlays->desktop());
}

}  // namespace fw::commands
