// File-system helpers of the cursor service: the plain file and plain folder
// tests (never following a link), whole-file reads and writes, name-sorted
// listings and link-safe removal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/file_name.h"
#include "core/result.h"

namespace fw::services::cursor {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uintmax_t kMaxFileBytes = 67'108'864;  // 64 MiB

// A regular file, tested on the entry itself (a link is never a plain file),
// of at most `limit` bytes.
bool is_plain_file(const fs::path& path, std::uintmax_t limit = kMaxFileBytes);
// A folder that is not a link.
bool is_plain_folder(const fs::path& path);
bool is_link(const fs::path& path);

using core::path_text;
using core::text_path;
// The last component as text, or nullopt when it is not valid UTF-8 (or absent).
std::optional<std::string> file_name_text(const fs::path& path);

// The extension without its dot, ASCII letters folded to lower case.
std::string lower_extension(const fs::path& path);

Result<Bytes> read_file(const fs::path& path);
Status write_file(const fs::path& path, std::span<const std::uint8_t> bytes);

// The entries of a folder sorted by name, so every platform lists alike.
Result<std::vector<fs::path>> list_folder(const fs::path& folder);

// A product folder holds what a zip of a product may hold: at most this many
// entries (the cursor files, their role folders and the pictures together).
inline constexpr std::size_t kMaxProductEntries = 1024;
inline constexpr const char* kTooManyFiles = "产品文件过多";

// The same, reading no more than `max_entries` entries: a folder holding
// more fails with "产品文件过多" as soon as the one too many is met.
Result<std::vector<fs::path>> list_folder(const fs::path& folder, std::size_t max_entries);

// Removes a file, a link (the link itself) or a folder with everything in
// it; links inside are removed, never followed. Missing is not an error.
Status remove_tree(const fs::path& path);

std::string system_error_text(const std::error_code& ec);

}  // namespace fw::services::cursor
