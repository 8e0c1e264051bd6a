// Accessory model packages: the server sends an accessory's GLB model inside
// a zip or 7z archive. This turns a downloaded package into the bare model
// and refuses anything that is not a well-formed GLB of acceptable size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::api {

inline constexpr const char* kInvalidAccessoryModel = "配件模型格式无效";
inline constexpr std::size_t kMaxModelBytes = 104'857'600;

// The GLB model of the package's first entry whose name ends with ".glb".
// Archive failures (damage, checksums, passwords) answer the archive
// library's text; every content problem answers "配件模型格式无效".
Result<std::string> extract_accessory_model(std::string package);

// True for a GLB 2 file of 12 to 100 MiB whose header names its own length.
bool is_valid_glb(std::string_view model);

// The text when it is exactly 32 hexadecimal digits (either case).
std::optional<std::string> valid_model_version(const std::optional<std::string>& text);

}  // namespace fw::api
