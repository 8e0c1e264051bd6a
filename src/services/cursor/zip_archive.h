// Installing a cursor product archive (zip): unpacked with the limits of
// core/zip_archive into a temporary folder, then installed like a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "core/zip_archive.h"

namespace fw::services::cursor {

using core::kMaxUnpackedBytes;
using core::kMaxZipEntries;
using core::unpack_zip_limited;
using core::zip_name_text;

// Unpacks into a temporary folder of the system's temporary folder and
// answers install_product_dir's result for it. `archive_name` is the archive
// as the user knows it (the chosen file, the store product): an error about
// an entry names the archive and the entry, as in
// "配置文件损坏：主题.zip 中的 主题/manifest.json".
Result<json> extract_zip_limited(const std::filesystem::path& products, std::span<const std::uint8_t> archive,
                                 const std::string& name, const std::optional<std::string>& store_id,
                                 const std::string& archive_name);

}  // namespace fw::services::cursor
