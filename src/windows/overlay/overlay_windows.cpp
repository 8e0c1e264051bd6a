/*
 * Shared helpers for the overlay windows: lenient reading of JSON options, the common window
 * settings, and arithmetic that saturates instead of overflowing. Missing or mistyped options fall
 * back to a default rather than raising an error. The functions keep no state between calls.
 */
#include "windows/overlay/overlay_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw::windows::overlay {

// The reference points into `value` or at a shared static null, so it must not be kept longer than
// `value` lives. Nested lookups work without checks, because a member of null is null again.
const json& member(const json& value, const char* key) {
    static const json null_value;
    if (!value.is_object()) return null_value;
    auto it = value.find(key);
    return it == value.end() ? null_value : *it;
}

bool is_number(const json& value) { return value.is_number(); }

bool is_true(const json& value) { return value.is_boolean() && value.get<bool>(); }

double clamp_overall_scale(const json& options) {
    const json& v = member(options, "overallScale");
    double s = is_number(v) ? v.get<double>() : 1.0;
    if (std::isnan(s)) s = 1.0;
    // A scale of 5 becomes 3 and 0.2 becomes 0.7; a missing one is already 1 here.
    return std::min(3.0, std::max(0.7, s));
}

// A stored 7 gives 8; a missing, negative or fractional revision starts again at 1. The largest
// value stays put instead of wrapping to 0.
json next_startup_revision(const json& stored_options) {
    const json& r = member(stored_options, "startupRevision");
    if (r.is_number_unsigned()) {
        auto v = r.get<std::uint64_t>();
        return v == std::numeric_limits<std::uint64_t>::max() ? v : v + 1;
    }
    if (r.is_number_integer() && r.get<std::int64_t>() >= 0) return r.get<std::int64_t>() + 1;
    return 1;
}

shell::WindowOptions overlay_window_options(std::string label, std::string url, bool always_on_top,
                                            bool all_workspaces) {
    shell::WindowOptions o;
    o.title = "FernWick " + label;
    o.label = std::move(label);
    o.url = std::move(url);
    o.transparent = true;
    o.decorations = false;
    o.shadow = false;
    o.skip_taskbar = true;
    o.resizable = false;
    o.maximizable = false;
    o.minimizable = false;
    // Created hidden, so a window can be placed and its page loaded before anyone sees it.
    o.visible = false;
    o.focus = false;
    o.focusable = false;
    o.always_on_top = always_on_top;
    o.visible_on_all_workspaces = all_workspaces;
    o.browser_accelerator_keys = false;
    return o;
}

std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

std::int32_t offset_clamped(std::int32_t x, std::int64_t d) {
    // Added in 64 bits, then limited: the largest 32-bit x plus 10 stays at the largest.
    std::int64_t v = static_cast<std::int64_t>(x) + d;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int32_t to_i32_saturating(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined. Values in range lose their fraction toward zero: -2.7 becomes -2.
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(v));
}

json finite_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

}  // namespace fw::windows::overlay
