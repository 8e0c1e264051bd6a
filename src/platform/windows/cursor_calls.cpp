// Cursor reload and pointer size through SystemParametersInfoW.
#include <windows.h>

#include <string>

#include "platform/cursor/system_calls.h"
#include "platform/registry.h"
#include "platform/windows/error_text.h"

namespace fw::platform::win {

namespace {

constexpr UINT kSetPointerSize = 0x2029;

class Win32CursorCalls : public cursor::CursorSystemCalls {
public:
    bool reload_cursors() override { return SystemParametersInfoW(SPI_SETCURSORS, 0, nullptr, 0) != FALSE; }

    Status set_pointer_size(std::uint32_t pixels) override {
        // The size travels in the pointer argument as a value.
        PVOID size = reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(pixels));
        if (!SystemParametersInfoW(kSetPointerSize, 0, size, SPIF_UPDATEINIFILE))
            return error_from_message(last_windows_error_text());
        return {};
    }
};

}  // namespace

}  // namespace fw::platform::win

namespace fw::platform::cursor {

std::shared_ptr<CursorSystemCalls> system_cursor_calls() {
    static std::shared_ptr<CursorSystemCalls> calls = std::make_shared<win::Win32CursorCalls>();
    return calls;
}

}  // namespace fw::platform::cursor
