// The `files` command's pieces: web links, folders inside the data
// directory, and the JSON import and export of cat designs and widgets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace fw::commands {

inline constexpr const char* kUnsupportedLink = "不受支持的链接";
inline constexpr const char* kOutsideDataDir = "不在用户数据目录内";
inline constexpr const char* kImportTooLarge = "文件超过 24 MB";
inline constexpr const char* kNotJsonTarget = "请选择 JSON 文件";
inline constexpr const char* kUnknownFileAction = "不支持的文件操作";
inline constexpr const char* kNotUtf8 = "文件不是有效的 UTF-8 文本";
inline constexpr std::uintmax_t kImportLimit = 24u * 1024 * 1024;
inline constexpr const char* kCatExportName = "FernWick-cat.json";
inline constexpr const char* kWidgetExportName = "FernWick-widget.json";

// An absolute http or https URL in its normalised form (scheme and host in
// lower case). Other schemes fail with "不受支持的链接"; text that is no URL
// fails with the parser's message.
Result<std::string> parse_web_url(std::string_view text);

// The canonical form of `path` when it is an existing folder inside the data
// directory (after resolving links on both sides), else "不在用户数据目录内".
Result<std::filesystem::path> contained_folder(const std::filesystem::path& data_dir,
                                               const std::filesystem::path& path);

// The file as UTF-8 text, at most 24 MiB.
Result<std::string> read_import_file(const std::filesystem::path& path);

// True when the extension is "json" in any letter case.
bool has_json_extension(const std::filesystem::path& path);

// `data` pretty-printed with a two-blank indent, no final line break.
std::string export_text(const std::optional<json>& data);

}  // namespace fw::commands
