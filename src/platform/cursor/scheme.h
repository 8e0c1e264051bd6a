// The current user's cursor scheme and pointer size, read and changed through
// the registry (HKEY_CURRENT_USER\Control Panel\Cursors and
// Software\Microsoft\Accessibility) and the cursor system calls. The logic is
// the same on every platform; only the registry and the calls differ.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/json.h"
#include "core/result.h"
#include "platform/cursor/system_calls.h"
#include "platform/registry.h"

namespace fw::platform::cursor {

inline constexpr const char* kCursorsKey = "Control Panel\\Cursors";
inline constexpr const char* kAccessibilityKey = "Software\\Microsoft\\Accessibility";

// What the scheme operations touch. `system()` gives the process's own.
struct CursorEnvironment {
    std::shared_ptr<Registry> registry;
    std::shared_ptr<CursorSystemCalls> calls;
    std::filesystem::path cursors_folder;  // the folder of the system's own cursor files

    static CursorEnvironment system();
};

// %SystemRoot%\Cursors, with C:\Windows when SystemRoot is not set.
std::filesystem::path default_cursors_folder();

Result<std::unique_ptr<RegistryKey>> open_cursor_key(Registry& registry, bool write);

// {scheme, values}: every role's value as stored (nothing expanded), null when absent.
Result<json> read_cursor_scheme(Registry& registry);

// Writes the roles named in `values` (string = path, null = remove) and makes
// the system reload the cursors; on any failure every role touched gets back
// its previous bytes and type (or is removed again) before the error answers.
Status apply_cursor_scheme(const CursorEnvironment& env, const json& values);

// {level, baseSize, available}; with `set`, first sets the size to `level`.
Result<json> cursor_size(const CursorEnvironment& env, bool set, std::uint32_t level);

// role -> full path of the system's default file for it, "" when there is none.
json windows_default_cursors(const std::filesystem::path& cursors_folder);

}  // namespace fw::platform::cursor
