// The two file primitives every native reader and writer of the data
// directory uses: read a whole file as a JSON object, and write a JSON value
// atomically (compact text into a temporary file beside the target, flushed
// to the disk, then renamed over it).
#pragma once

#include <filesystem>

#include "core/json.h"
#include "core/posix_io.h"
#include "core/result.h"

namespace fw::storage {

inline constexpr const char* kDamagedFile = "配置文件损坏：";
inline constexpr const char* kPersistFailed = core::kPersistFailed;
inline constexpr const char* kNotPlainFile = "不是普通文件：";
inline constexpr const char* kFileTooLarge = "文件过大：";

// A missing file reads as an empty object. A file that is not JSON, or whose
// top level is not an object, fails with "配置文件损坏：" and the path; other
// read errors give the system's text.
Result<json> read_json_file(const std::filesystem::path& path);

// The same for a file that comes from outside (a product folder the user
// picked): the entry itself must be a regular file, never followed when it is
// a link and never opened in a way that waits (FIFOs, devices); otherwise
// "不是普通文件：" and the path. More than `limit` bytes give "文件过大："
// and the path.
Result<json> read_plain_json_file(const std::filesystem::path& path, std::size_t limit);

// Creates the parent folders, writes `value` compact (members in ascending key
// order) and replaces the target in one rename. On failure the temporary file
// is removed and the target keeps its previous content.
Status write_json_file(const std::filesystem::path& path, const json& value);

// Same, with the text already made (the export files use their own form).
Status write_text_file_atomic(const std::filesystem::path& path, std::string_view text);

}  // namespace fw::storage
