// Copies the cursor-related files of a folder tree: plain folders down to a
// depth limit, files whose extension is cur, ani, png or json (any letter
// case). Symbolic links are skipped, other files ignored, and folders are
// created only when a file lands in them.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace fw::services::cursor {

// depth 0 copies nothing; depth 1 copies the files directly in `source`.
// The first file-system error stops the copy and is returned (what was
// copied stays).
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination,
                          unsigned depth);

}  // namespace fw::services::cursor
