// Installing cursor products into the products folder: from a folder (a
// chosen folder, an unpacked archive or a store download), as a custom
// product made of the system's own cursors. Every install is staged in a
// temporary folder inside the products folder and appears in one rename, so a
// half-copied product is never listed; the staging folder goes away whether
// the install succeeded or not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace fw::services::cursor {

inline constexpr std::uintmax_t kInstallBudget = 67'108'864;  // cursor files and pictures together

// {selectedName, importedDirs: [dir], installedDir: dir}. The source is never changed.
Result<json> install_product_dir(const std::filesystem::path& products, const std::filesystem::path& source,
                                 const std::string& name, const std::optional<std::string>& store_id);

// {productName}: a product of the system's default cursors, marked custom.
Result<json> create_custom_product(const std::filesystem::path& products, const std::string& name,
                                   const std::filesystem::path& system_cursors_folder);

}  // namespace fw::services::cursor
