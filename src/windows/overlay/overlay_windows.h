// The overlay windows' pages, flags and sizes, and the small JSON rules that
// `display` and `overlay` share.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "shell/shell.h"

namespace fw::windows::overlay {

inline constexpr const char* kPetPage = "pages/pets/cat/desktop/cat-desktop.html?petType=";
inline constexpr const char* kWidgetPage = "renderers/widgets/index.html";
inline constexpr const char* kSkinPage = "pages/desktop-skin/desktop.html";
inline constexpr const char* kSnowPage = "pages/desktop-skin/desktop.html?layer=snow";
inline constexpr double kOverlayWidth = 420, kOverlayHeight = 360;  // logical, at scale 1

// The member `key` of an object, or null when `value` is no object or lacks it.
const json& member(const json& value, const char* key);
bool is_number(const json& value);
// True only for the JSON value true.
bool is_true(const json& value);

// min(3, max(0.7, v)), v = options.overallScale when it is a number, else 1.
double clamp_overall_scale(const json& options);

// The stored options' startupRevision + 1 when it is a non-negative integer,
// else 1.
json next_startup_revision(const json& stored_options);

// Transparent, frameless, shadowless, no taskbar entry, fixed size, hidden,
// never focused. Sizes are logical.
shell::WindowOptions overlay_window_options(std::string label, std::string url, bool always_on_top,
                                            bool all_workspaces);

// a - b for unsigned 32-bit lengths, 0 when b is larger.
std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b);
// x + d clamped to the signed 32-bit range.
std::int32_t offset_clamped(std::int32_t x, std::int64_t d);
// A float turned into a signed 32-bit integer: NaN gives 0, the rest is
// clamped to the range and truncated toward zero.
std::int32_t to_i32_saturating(double v);
// A finite number as JSON, anything else as null.
json finite_or_null(double v);

}  // namespace fw::windows::overlay
