// The check every product, file and recycle name passes before it reaches the
// file system, whether it came from the user, an archive entry or the server,
// and the conversions between paths and their UTF-8 text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::core {

inline constexpr const char* kInvalidFileName = "无效的文件名";

// The name itself, or "无效的文件名" when it is empty or longer than 180
// bytes, starts with "." or ends with "." or a blank, holds a path or wildcard
// character or a control character, or is a Windows device name (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, also followed by an extension).
Result<std::string> check_file_name(std::string_view name);

// True for CON, PRN, AUX, NUL, COM1-9, LPT1-9 (any letter case), alone or
// followed by "." and anything; Windows opens the device for such names.
bool is_windows_device_name(std::string_view name);

// The path as UTF-8 text, and the path of a UTF-8 text.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path text_path(std::string_view text);

}  // namespace fw::core
