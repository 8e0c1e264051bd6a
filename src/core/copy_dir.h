// Copies the files of chosen kinds from a folder tree: plain folders down to a
// depth limit, files whose extension (any letter case) is one of the kinds.
// Symbolic links are skipped, other files ignored, and folders are created
// only when a file lands in them.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "core/result.h"

namespace fw::core {

// depth 0 copies nothing; depth 1 copies the files directly in `source`.
// `extensions` are lower case, without the dot ("cur"). The first
// file-system error stops the copy and is returned (what was copied stays).
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination, unsigned depth,
                          std::span<const std::string_view> extensions);

}  // namespace fw::core
