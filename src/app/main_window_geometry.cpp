/*
 * Computes the main window's first position, size and minimum size from plain numbers, without
 * touching a window. Width and height go separately through fit_axis, which chooses a length in
 * logical pixels and converts it to physical ones. The work area's origin is added only at the
 * end, in 64 bits.
 */
#include "app/main_window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fw::app {

namespace {

constexpr double kU32Max = static_cast<double>(std::numeric_limits<std::uint32_t>::max());

// Limits the value before the cast, because converting an out-of-range double to an integer is
// undefined. The cast drops fractions, so callers round first.
std::uint32_t to_u32(double v) {
    if (!(v > 0)) return 0;  // also NaN
    return static_cast<std::uint32_t>(std::min(v, kU32Max));
}

std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

struct Axis {
    std::int64_t offset;       // from the work area's origin
    std::uint32_t length;      // inner
    std::uint32_t min_length;  // inner
};

// One axis: `extent` physical pixels of work area, `share` of it, kept within
// lo..hi logical pixels; frame_delta is outer minus inner of the window.
Axis fit_axis(std::uint32_t extent, double s, double share, double lo, double hi, double frame_delta, double m) {
    // Example: extent 1920, s 1.5, share 0.85, limits 900..1360 give logical 1280, length 1088,
    // offset 96; in physical pixels that is length 1632 at 144.
    const double logical = std::max(1.0, std::round(extent / s));
    // The work area is applied last and so wins over lo: with 800 logical pixels the length is
    // 800, not 900.
    const double length = std::min(std::min(hi, std::max(lo, std::round(share * logical))), logical);
    const double offset = std::round((logical - length) * 0.5);
    const std::uint32_t physical = std::min(to_u32(std::round(length * s)), extent);
    // The frame was measured at the window's scale m and is converted to the monitor's s: 16
    // pixels at m 1 become 24 at s 1.5.
    const std::uint32_t delta = to_u32(std::round(std::max(0.0, frame_delta) * (s / m)));
    std::uint32_t inner = saturating_sub(physical, delta);
    if (inner == 0) inner = 1;
    std::uint32_t min_inner = saturating_sub(std::min(to_u32(std::round(lo * s)), extent), delta);
    if (min_inner == 0) min_inner = 1;
    // Offset and length are rounded separately; the last limit keeps their sum within the extent.
    const std::uint32_t at =
        std::min(std::min(to_u32(std::round(offset * s)), extent), saturating_sub(extent, physical));
    return {static_cast<std::int64_t>(at), inner, min_inner};
}

std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

MainWindowGeometry main_window_geometry(shell::PhysicalRect work_area, double scale, shell::PhysicalSize outer,
                                        shell::PhysicalSize inner, double window_scale) {
    // Zero, negative and NaN scales all fail this test and count as 1, so the divisions stay
    // valid.
    const double s = scale > 0 ? scale : 1.0;
    const double m = window_scale > 0 ? window_scale : 1.0;
    // Subtracted as doubles: an inner size above the outer gives a negative delta, which fit_axis
    // takes as 0, instead of wrapping round.
    const double dw = static_cast<double>(outer.width) - static_cast<double>(inner.width);
    const double dh = static_cast<double>(outer.height) - static_cast<double>(inner.height);
    Axis x = fit_axis(work_area.size.width, s, 0.85, 900, 1360, dw, m);
    Axis y = fit_axis(work_area.size.height, s, 0.84, 660, 880, dh, m);
    return {
        {clamp_i32(x.offset + work_area.position.x), clamp_i32(y.offset + work_area.position.y)},
        {x.min_length, y.min_length},
        {x.length, y.length},
    };
}

}  // namespace fw::app
