/*
 * Reads and changes the user's cursor files and pointer size through the injected registry and
 * system calls, so the logic runs against whatever backend the environment holds. The role table
 * drives reading, applying and the lookup of default files, which keeps their order and names the
 * same. Changes to the scheme are written first, then loaded by one reload, and an undo list puts
 * the old values back on failure. The pointer size goes the other way round: the system call comes
 * first and the registry follows.
 */
#include "platform/cursor/scheme.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/cursor/roles.h"

namespace fw::platform::cursor {

namespace fs = std::filesystem;

namespace {

// Copies the UTF-8 bytes unchanged into a plain string; on Windows `string()` would convert to the
// active code page and could lose characters.
std::string path_text(const fs::path& p) {
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

struct Undo {
    std::string_view role;
    std::optional<RegistryValue> previous;  // nullopt: the role had no value
};

}  // namespace

CursorEnvironment CursorEnvironment::system() {
    return CursorEnvironment{system_registry(), system_cursor_calls(), default_cursors_folder()};
}

fs::path default_cursors_folder() {
    const char* root = std::getenv("SystemRoot");
    fs::path base = root ? fs::path(root) : fs::path("C:\\Windows");
    return base / "Cursors";
}

Result<std::unique_ptr<RegistryKey>> open_cursor_key(Registry& registry, bool write) {
    return registry.open_key(RegistryHive::CurrentUser, kCursorsKey,
                             write ? RegistryAccess::ReadWrite : RegistryAccess::Read);
}

Result<json> read_cursor_scheme(Registry& registry) {
    auto key = FW_TRY(open_cursor_key(registry, false));
    json values = json::object();
    for (const auto& role : kCursorRoles) {
        auto value = FW_TRY(key->read(role.name));
        if (!value) {
            values[std::string(role.name)] = nullptr;
            continue;
        }
        values[std::string(role.name)] = FW_TRY(registry_value_text(*value));
    }
    std::string scheme;
    // The empty name addresses the key's default value. Unlike a role, a scheme name that can't be
    // read doesn't fail the call but is reported as an empty string.
    if (auto value = key->read(""); value && *value) {
        if (auto text = registry_value_text(**value)) scheme = *text;
    }
    return json{{"scheme", scheme}, {"values", values}};
}

Status apply_cursor_scheme(const CursorEnvironment& env, const json& values) {
    auto key = FW_TRY(open_cursor_key(*env.registry, true));
    std::vector<Undo> undo;
    Status outcome;
    // Walking the table rather than `values` means names that are not roles are ignored, and roles
    // missing from `values` stay as they are.
    for (const auto& role : kCursorRoles) {
        if (!values.is_object()) break;
        auto it = values.find(std::string(role.name));
        if (it == values.end()) continue;
        std::optional<RegistryValue> previous;
        if (auto read = key->read(role.name); read) previous = std::move(*read);
        // There is nothing to remove, so the role is skipped and needs no undo step.
        if (!previous && it->is_null()) continue;
        // Recorded before the change, so a write that fails is itself covered by the undo.
        undo.push_back({role.name, previous});
        if (it->is_null()) {
            outcome = key->remove(role.name);
        } else if (it->is_string()) {
            // An expandable value stays expandable, so a path with %SystemRoot% in it still
            // resolves; in any other case the plain string type is written.
            std::uint32_t type = previous && previous->type == kRegExpandSz ? kRegExpandSz : kRegSz;
            outcome = key->write(role.name, registry_string(it->get<std::string>(), type));
        } else {
            outcome = error_from_message("无效的光标配置");
        }
        if (!outcome) break;
    }
    if (outcome && !env.calls->reload_cursors()) outcome = error_from_message("系统拒绝加载光标");
    if (outcome) return {};
    // Results are ignored so that one failed step doesn't keep the remaining roles from being put
    // back, and the caller gets the original error.
    for (const auto& step : undo) {
        if (step.previous)
            (void)key->write(step.role, *step.previous);
        else
            (void)key->remove(step.role);
    }
    return outcome;
}

Result<json> cursor_size(const CursorEnvironment& env, bool set, std::uint32_t level) {
    auto key = FW_TRY(open_cursor_key(*env.registry, set));
    if (set) {
        if (level < 1 || level > 15) return error_from_message("鼠标大小应为 1 到 15 档");
        // Levels map to steps of 16 pixels: level 1 gives 32, level 2 gives 48 and level 15 gives
        // 256.
        std::uint32_t size = 16 * level + 16;
        FW_TRY_VOID(env.calls->set_pointer_size(size));
        FW_TRY_VOID(key->write("CursorBaseSize", registry_dword(size)));
        // The accessibility page's own level; a failure here does not undo the size.
        if (auto access = env.registry->create_key(RegistryHive::CurrentUser, kAccessibilityKey))
            (void)(*access)->write("CursorSize", registry_dword(level));
    }
    std::uint32_t base = 32;
    if (auto value = key->read("CursorBaseSize"); value && *value) {
        if (auto number = registry_value_dword(**value)) base = *number;
    }
    if (base < 33) base = 32;
    if (base > 256) base = 256;
    // Inverts the level formula, rounding to the nearest step: 48 gives (56 >> 4) - 1 = 2, while
    // 39 gives 1 and 40 gives 2. The limits above keep the result between 1 and 15.
    std::uint32_t current = ((base + 8) >> 4) - 1;
    return json{{"available", true}, {"baseSize", base}, {"level", current}};
}

json windows_default_cursors(const fs::path& folder) {
    json out = json::object();
    for (const auto& role : kCursorRoles) {
        std::string found;
        for (std::string_view candidate : {role.first, role.second}) {
            if (candidate.empty()) continue;
            fs::path file = folder / fs::path(std::u8string(candidate.begin(), candidate.end()));
            // The error code overload makes a missing or unreadable folder count as not found
            // instead of throwing.
            std::error_code ec;
            if (fs::is_regular_file(file, ec)) {
                found = path_text(file);
                break;
            }
        }
        out[std::string(role.name)] = found;
    }
    return out;
}

}  // namespace fw::platform::cursor
