// Window placement the shell cannot express by itself, on the system's own
// window handles (the X11 window id, or the HWND on Windows): restacking one
// top-level window directly below another, the layer behind the desktop
// icons, and the taskbar and workspace states of overlay windows.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "platform/desktop/probe.h"

namespace fw::platform::desktop {

// Places `window` directly below `sibling` in the stacking order, without
// activating either.
Status restack_below(std::uint64_t window, std::uint64_t sibling);

// Puts `window` behind the desktop icons over `area` (a monitor's whole
// rectangle, virtual-screen coordinates) so that it never takes the pointer.
Status attach_behind_desktop_icons(std::uint64_t window, const ScreenRect& area);

// Keeps a shown overlay window out of the taskbar and pager, and on every
// workspace when asked. Windows needs nothing here (its tool windows have no
// taskbar button); X11 window managers are told through EWMH.
Status set_overlay_states(std::uint64_t window, bool skip_taskbar, bool all_workspaces);

// Takes the system's border colour off an undecorated window (the Desktop
// Window Manager draws one round every top-level window on Windows 11). X11
// window managers draw none of their own round an undecorated window:
// nothing to do there.
Status clear_window_border(std::uint64_t window);

}  // namespace fw::platform::desktop
