// The system calls behind the cursor scheme: making the system reload the
// cursors of the current scheme, and setting the pointer size.
// Backends: platform/windows/cursor_calls.cpp (SystemParametersInfoW) and
// platform/linux/cursor_calls.cpp, which puts the scheme in force as an
// Xcursor theme of the X session.
#pragma once

#include <cstdint>
#include <memory>

#include "core/json.h"
#include "core/result.h"

namespace fw::platform::cursor {

class CursorSystemCalls {
public:
    virtual ~CursorSystemCalls() = default;
    // SystemParametersInfoW(SPI_SETCURSORS, 0, nullptr, 0): false when refused.
    virtual bool reload_cursors() = 0;
    // SystemParametersInfoW(0x2029, 0, size as a value, SPIF_UPDATEINIFILE);
    // a failure answers the system's text for the last error.
    virtual Status set_pointer_size(std::uint32_t pixels) = 0;

    // Where the desktop keeps pointer settings apart from the scheme (an X
    // session's cursor theme and size), the user's own ones: those in force
    // before the first change made here. null where there are none (Windows
    // keeps everything in the scheme). Kept with the scheme's backup.
    virtual json own_pointer_theme() { return nullptr; }
    // Hands back what own_pointer_theme gave when the backup was taken, so
    // that the next reload that restores the scheme gives it back.
    virtual void keep_pointer_theme(const json& theme) {}
};

std::shared_ptr<CursorSystemCalls> system_cursor_calls();

}  // namespace fw::platform::cursor
