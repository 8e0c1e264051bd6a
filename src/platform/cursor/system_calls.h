// The two system calls behind the cursor scheme: making Windows reload the
// cursors of the current scheme, and setting the pointer size.
// Backends: platform/windows/cursor_calls.cpp (SystemParametersInfoW) and
// platform/linux/cursor_calls.cpp, which records the calls and changes
// nothing on the desktop.
#pragma once

#include <cstdint>
#include <memory>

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
};

std::shared_ptr<CursorSystemCalls> system_cursor_calls();

}  // namespace fw::platform::cursor
