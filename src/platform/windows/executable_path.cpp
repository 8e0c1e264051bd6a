/*
 * Finds the full path of the running executable and returns it as UTF-8, growing its read buffer
 * until the whole path fits.
 */
#include "platform/executable_path.h"

#include <windows.h>

#include <string>

namespace fw::platform {

Result<std::string> running_executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return error_from_message("GetModuleFileNameW failed with error " + std::to_string(GetLastError()));
        // A filled buffer means the path was cut off, so 260 characters grow to 520, then 1040; on
        // success n leaves out the NUL.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    int size =
        WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace fw::platform
