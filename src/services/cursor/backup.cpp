/*
 * Saves the user's cursor scheme before it is changed and checks whether a saved one is whole.
 * backup_and_apply takes its data from scheme_backup and must write it before applying, since
 * afterwards the registry holds the new scheme.
 */
#include "services/cursor/backup.h"

#include "platform/cursor/roles.h"
#include "storage/json_file.h"

namespace fw::services::cursor {

namespace fs = std::filesystem;

Result<json> scheme_backup(const platform::cursor::CursorEnvironment& env) {
    json scheme = FW_TRY(platform::cursor::read_cursor_scheme(*env.registry));
    json pointer = env.calls->own_pointer_theme();
    // Without separate pointer settings the key is left out, not stored as null.
    if (!pointer.is_null()) scheme["pointerTheme"] = std::move(pointer);
    return scheme;
}

Status backup_and_apply(const platform::cursor::CursorEnvironment& env, const fs::path& backup, const json& values) {
    std::error_code ec;
    // Looks at the path itself, so a link counts as a backup even if its target is missing.
    auto status = fs::symlink_status(backup, ec);
    if (ec || !fs::exists(status)) {
        json scheme = FW_TRY(scheme_backup(env));
        FW_TRY_VOID(storage::write_json_file(backup, scheme));
    }
    return platform::cursor::apply_cursor_scheme(env, values);
}

bool backup_is_complete(const json& backup) {
    if (!backup.is_object()) return false;
    auto values = backup.find("values");
    if (values == backup.end() || !values->is_object()) return false;
    // Only the key's presence counts, whatever its value; 16 of 17 roles is incomplete.
    for (const auto& role : platform::cursor::kCursorRoles)
        if (!values->contains(std::string(role.name))) return false;
    return true;
}

}  // namespace fw::services::cursor
