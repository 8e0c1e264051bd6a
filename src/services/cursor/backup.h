// The one-time backup of the user's own cursor scheme
// (config/vossel-cursor-backup.json): taken before the first change of the
// scheme, never overwritten here.
#pragma once

#include <filesystem>

#include "core/json.h"
#include "core/result.h"
#include "platform/cursor/scheme.h"

namespace fw::services::cursor {

inline constexpr const char* kBackupFile = "config/vossel-cursor-backup.json";

// What a backup holds: the current scheme, and where the desktop keeps
// pointer settings apart from it, the user's own ones under `pointerTheme`.
Result<json> scheme_backup(const platform::cursor::CursorEnvironment& env);

// Writes the current scheme to `backup` unless a backup is there, then applies.
Status backup_and_apply(const platform::cursor::CursorEnvironment& env, const std::filesystem::path& backup,
                        const json& values);

// True when the backup's `values` has a key for each of the 17 roles.
bool backup_is_complete(const json& backup);

}  // namespace fw::services::cursor
