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
// answers install_product_dir's result for it.
Result<json> extract_zip_limited(const std::filesystem::path& products, std::span<const std::uint8_t> archive,
                                 const std::string& name, const std::optional<std::string>& store_id);

}  // namespace fw::services::cursor
