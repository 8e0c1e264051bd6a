// The 17 cursor roles of the Windows cursor scheme, in the fixed order every
// loop, result object and backup check uses, with the file names of the
// cursors Windows itself ships for each role (first and second choice).
#pragma once

#include <array>
#include <string_view>

namespace fw::platform::cursor {

struct CursorRole {
    std::string_view name;    // registry value name under Control Panel\Cursors
    std::string_view first;   // Windows default file, first choice
    std::string_view second;  // second choice, "" when there is none
};

inline constexpr std::array<CursorRole, 17> kCursorRoles{{
    {"Arrow", "aero_arrow.cur", "arrow_r.cur"},
    {"Help", "aero_helpsel.cur", "help_r.cur"},
    {"AppStarting", "aero_working.ani", "wait_r.ani"},
    {"Wait", "aero_busy.ani", "wait_r.ani"},
    {"Crosshair", "aero_prec.cur", "cross_r.cur"},
    {"IBeam", "beam_r.cur", "aero_ibeam.cur"},
    {"NWPen", "aero_pen.cur", "handwriting.cur"},
    {"No", "aero_unavail.cur", "no_r.cur"},
    {"SizeNS", "aero_ns.cur", "size4_r.cur"},
    {"SizeWE", "aero_ew.cur", "size3_r.cur"},
    {"SizeNWSE", "aero_nwse.cur", "size2_r.cur"},
    {"SizeNESW", "aero_nesw.cur", "size1_r.cur"},
    {"SizeAll", "aero_move.cur", "move_r.cur"},
    {"UpArrow", "aero_up.cur", "up_r.cur"},
    {"Hand", "aero_link.cur", "hand.cur"},
    {"Pin", "aero_pin.cur", ""},
    {"Person", "aero_person.cur", ""},
}};

// True when `name` is exactly (case-sensitive) one of the roles.
constexpr bool is_cursor_role(std::string_view name) {
    for (const auto& role : kCursorRoles)
        if (role.name == name) return true;
    return false;
}

}  // namespace fw::platform::cursor
