// Cursor products on disk: a folder under data/products holding `cur/` (the
// cursor files, directly or one level down in a folder named like a role),
// an optional `manifest.json`, `大图.png` and `png/`. This file reads them:
// the scan of the cursor files and the description the pages show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "services/cursor/files.h"

namespace fw::services::cursor {

inline constexpr std::uintmax_t kMaxPreviewBytes = 4'194'303;
inline constexpr const char* kPreviewFile = "大图.png";
// A manifest is a few hundred bytes; anything past this is not one.
inline constexpr std::size_t kMaxManifestBytes = 1'048'576;
// An installed manifest: the source's, plus the store id the install sets
// (a product id of at most 64 characters).
inline constexpr std::size_t kMaxInstalledManifestBytes = kMaxManifestBytes + 4096;

struct ScannedFile {
    std::string name;  // file name, after "Role/" for files in a role folder
    std::filesystem::path path;
};

// The cursor files of a `cur` folder (extension cur or ani, any case), with
// the entries of each folder in name order. The scan reads at most
// `max_entries` entries in all (the folder's and its role folders'); one more
// fails it with "产品文件过多", so a folder of any size costs the same bounded
// time (the product list is read on the UI thread at every state refresh).
Result<std::vector<ScannedFile>> scan_cursor_files(const std::filesystem::path& cur_folder,
                                                   std::size_t max_entries = kMaxProductEntries);

// The store product id a manifest names, as a string, or null.
json manifest_store_id(const json& manifest);

bool manifest_is_custom(const json& manifest);

// {name, displayName, enabled, custom, productDir, includedCount, storeId,
//  previewUrl?, files?, manifest}.
Result<json> describe_product(const std::filesystem::path& folder, const std::string& active, bool with_files);

}  // namespace fw::services::cursor
