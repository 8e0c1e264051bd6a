// Where the data directory is, the one-time import of the earlier edition's
// folder (all or nothing: staged in a temporary folder, then renamed into
// place), and the conversion of the earlier desktop-skin folder into the one
// skin document the skin pages read.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace fw::storage {

inline constexpr const char* kDataDirName = ".fern-wick";
inline constexpr const char* kLegacyDirName = ".ember_quorvane";
inline constexpr std::uintmax_t kMaxSkinPicture = 20u * 1024 * 1024;
inline constexpr std::size_t kMaxSkinItems = 24;
inline constexpr unsigned kImportDepth = 5;
// The files the import copies from the earlier edition's product folders.
inline constexpr std::array<std::string_view, 4> kCursorKinds{"cur", "ani", "png", "json"};

// `home`/.fern-wick; imports `home`/.ember_quorvane into it when only the
// earlier folder exists. After a failed import neither .fern-wick nor a
// temporary folder remains, and the earlier folder is never changed.
Result<std::filesystem::path> resolve_data_dir(const std::filesystem::path& home);

// Converts `skin_folder`/skin.json and its pictures into `target`. Nothing is
// written when there is no skin.json.
Status migrate_skin_file(const std::filesystem::path& skin_folder, const std::filesystem::path& target);

// Keeps an item whose id is valid and whose own picture exists (built-in
// stickers need none) and records its pictures in `images`.
bool keep_skin_item(const json& item, const std::filesystem::path& skin_folder, json& images);

// "data:image/<subtype>;base64,..." for a plain file of at most 20 MiB;
// nothing for a missing, linked, oversized or unreadable entry.
std::optional<std::string> read_image_data_url(const std::filesystem::path& folder, const std::string& name,
                                               const std::string& subtype);

}  // namespace fw::storage
