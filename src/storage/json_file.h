// The two file primitives every native reader and writer of the data
// directory uses: read a whole file as a JSON object, and write a JSON value
// atomically (compact text into a temporary file beside the target, flushed
// to the disk, then renamed over it).
#pragma once

#include <filesystem>

#include "core/bounded_json.h"
#include "core/json.h"
#include "core/posix_io.h"
#include "core/result.h"

namespace fw::storage {

inline constexpr const char* kDamagedFile = "配置文件损坏：";
inline constexpr const char* kPersistFailed = core::kPersistFailed;
inline constexpr const char* kNotPlainFile = "不是普通文件：";
inline constexpr const char* kFileTooLarge = "文件过大：";
inline constexpr const char* kValueTooLarge = "配置过大，无法保存";
inline constexpr const char* kValueTooDeep = "配置层级过深，无法保存";

// Size limits of the files, by kind; each lies far above any file the
// program writes, and the writer refuses to write past the reader's limit,
// so that nothing it saved is refused at the next start.
inline constexpr std::size_t kSettingsFileLimit = 128u << 20;  // the settings document and its legacy files
inline constexpr std::size_t kSkinFileLimit = 256u << 20;      // pictures as data URLs
inline constexpr std::size_t kStatsFileLimit = 64u << 20;
inline constexpr std::size_t kSessionFileLimit = 4u << 20;  // a token and one account object
inline constexpr std::size_t kConfigFileLimit = 16u << 20;  // every other small file

// A missing file reads as an empty object. A file that is not JSON, whose top
// level is not an object, that nests deeper than core::kMaxJsonDepth, holds
// more than `limit` bytes or is no regular file (a FIFO, a device: opened
// without waiting) fails with "配置文件损坏：" and the path, and is left as
// it is; other read errors give the system's text.
Result<json> read_json_file(const std::filesystem::path& path, std::size_t limit = kConfigFileLimit);

// The same for a file that comes from outside (a product folder the user
// picked): the entry itself must be a regular file, never followed when it is
// a link and never opened in a way that waits (FIFOs, devices); otherwise
// "不是普通文件：" and the path. More than `limit` bytes give "文件过大："
// and the path; bad or too deeply nested JSON "配置文件损坏：" and the path.
Result<json> read_plain_json_file(const std::filesystem::path& path, std::size_t limit);

// Creates the parent folders, writes `value` compact (members in ascending key
// order) and replaces the target in one rename. On failure the temporary file
// is removed and the target keeps its previous content. A value that the
// reader would refuse (nested past core::kMaxJsonDepth, or more than `limit`
// bytes of text) is not written: "配置层级过深，无法保存" or
// "配置过大，无法保存".
Status write_json_file(const std::filesystem::path& path, const json& value, std::size_t limit = kConfigFileLimit);

// Same, with the text already made (the export files use their own form).
Status write_text_file_atomic(const std::filesystem::path& path, std::string_view text);

}  // namespace fw::storage
