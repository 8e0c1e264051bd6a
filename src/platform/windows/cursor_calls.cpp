// Cursor reload and pointer size through SystemParametersInfoW.
#include <windows.h>

#include <string>

#include "platform/cursor/system_calls.h"
#include "platform/registry.h"

namespace fw::platform::win {

namespace {

constexpr UINT kSetPointerSize = 0x2029;

std::string last_error_text() {
    DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) {
        std::u16string w(reinterpret_cast<const char16_t*>(buffer), n);
        while (!w.empty() && (w.back() == u'\r' || w.back() == u'\n' || w.back() == u' ')) w.pop_back();
        text = utf16_to_utf8(w);
    }
    if (buffer) LocalFree(buffer);
    if (text.empty()) text = "系统错误 " + std::to_string(static_cast<unsigned long>(code));
    return text;
}

class Win32CursorCalls : public cursor::CursorSystemCalls {
public:
    bool reload_cursors() override { return SystemParametersInfoW(SPI_SETCURSORS, 0, nullptr, 0) != FALSE; }

    Status set_pointer_size(std::uint32_t pixels) override {
        // The size travels in the pointer argument as a value.
        PVOID size = reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(pixels));
        if (!SystemParametersInfoW(kSetPointerSize, 0, size, SPIF_UPDATEINIFILE))
            return error_from_message(last_error_text());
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
