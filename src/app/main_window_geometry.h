// The first geometry of the main window: 85 % of the work area's logical
// width within 900..1360 logical pixels and 84 % of its logical height within
// 660..880, never larger than the work area, centred in it. The frame delta
// (outer minus inner size) is taken off so that the outer size has those
// values. Positions are signed: work areas left of or above the primary
// monitor have negative origins.
#pragma once

#include "shell/shell.h"

namespace fw::app {

struct MainWindowGeometry {
    shell::PhysicalPosition position;  // outer
    shell::PhysicalSize min_inner;
    shell::PhysicalSize inner;
    bool operator==(const MainWindowGeometry&) const = default;
};

// work_area and scale: of the monitor under the cursor (else the primary);
// outer, inner and window_scale: of the window as it is.
MainWindowGeometry main_window_geometry(shell::PhysicalRect work_area, double scale, shell::PhysicalSize outer,
                                        shell::PhysicalSize inner, double window_scale);

}  // namespace fw::app
