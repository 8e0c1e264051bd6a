// The system's text for a Win32 error code, as UTF-8 without the trailing
// line break FormatMessageW ends it with; "系统错误 " and the number when the
// system has no text for it.
#pragma once

#include <windows.h>

#include <string>

namespace fw::platform::win {

inline std::string windows_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) {
        while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' '))
            --n;
        int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), size, nullptr, nullptr);
    }
    if (buffer) LocalFree(buffer);
    if (text.empty()) text = "系统错误 " + std::to_string(static_cast<unsigned long>(code));
    return text;
}

// The text of GetLastError().
inline std::string last_windows_error_text() { return windows_error_text(GetLastError()); }

}  // namespace fw::platform::win
