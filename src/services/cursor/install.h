// Installing cursor products into the products folder: from a folder (a
// chosen folder, an unpacked archive or a store download), as a custom
// product made of the system's own cursors. Every install is staged in a
// temporary folder inside the products folder and appears in one rename, so a
// half-copied product is never listed; the staging folder goes away whether
// the install succeeded or not.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace fw::services::cursor {

inline constexpr std::uintmax_t kInstallBudget = 67'108'864;  // cursor files and pictures together

// How an error names a file of the source, where its path means nothing to
// the user (an archive unpacked into a temporary folder that is gone when
// the error is shown); empty: by its path.
using ShownName = std::function<std::string(const std::filesystem::path&)>;

// {selectedName, importedDirs: [dir], installedDir: dir}. The source is never
// changed. The manifest's errors name it by `shown`.
Result<json> install_product_dir(const std::filesystem::path& products, const std::filesystem::path& source,
                                 const std::string& name, const std::optional<std::string>& store_id,
                                 const ShownName& shown = {});

// {productName}: a product of the system's default cursors, marked custom.
Result<json> create_custom_product(const std::filesystem::path& products, const std::string& name,
                                   const std::filesystem::path& system_cursors_folder);

}  // namespace fw::services::cursor
