/*
 * Unpacks an archive into a temporary folder under the system's temp location and installs the
 * product from there.
 */
#include "services/cursor/zip_archive.h"

#include "services/cursor/files.h"
#include "services/cursor/install.h"
#include "storage/temp_path.h"

namespace fw::services::cursor {

Result<json> extract_zip_limited(const fs::path& products, std::span<const std::uint8_t> archive_bytes,
                                 const std::string& name, const std::optional<std::string>& store_id,
                                 const std::string& archive_name) {
    std::error_code ec;
    fs::path system_temp = fs::temp_directory_path(ec);
    if (ec) return error_from_message(system_error_text(ec));
    // Must outlive the install call, which reads the unpacked files from it.
    auto temp = FW_TRY(storage::TempDir::create(system_temp));
    FW_TRY_VOID(unpack_zip_limited(archive_bytes, temp.path()));
    const fs::path unpacked = temp.path();
    // Turns a path inside the temporary folder into `pack.zip 中的 manifest.json`, given the archive
    // name `pack.zip`.
    auto shown = [&](const fs::path& file) {
        return archive_name + " 中的 " + path_text(file.lexically_relative(unpacked));
    };
    return install_product_dir(products, unpacked, name, store_id, shown);
}

}  // namespace fw::services::cursor
