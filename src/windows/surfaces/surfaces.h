// The application windows really visible on the desktop, front first, as
// rectangles of their visible frames: where the pet can walk and snow can
// settle.
#pragma once

#include <optional>
#include <vector>

#include "core/json.h"
#include "platform/desktop/probe.h"

namespace fw::windows::surfaces {

inline constexpr std::size_t kMaxSurfaces = 64;
inline constexpr std::int32_t kMinWidth = 100, kMinHeight = 65;

// {id, x, y, width, height} when the window counts as a surface, with
// "own": true for a window of this process.
std::optional<json> surface_of(const platform::desktop::TopLevelWindow& window);

// Appends the window's surface when it counts; answers whether to go on
// (fewer than 64 collected).
bool collect_surface(const platform::desktop::TopLevelWindow& window, json& list);

// Every surface of the desktop, front first, at most 64.
Result<json> list_surfaces(platform::desktop::Probe& probe);

}  // namespace fw::windows::surfaces
