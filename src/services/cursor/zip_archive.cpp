#include "services/cursor/zip_archive.h"

#include "services/cursor/files.h"
#include "services/cursor/install.h"
#include "storage/temp_path.h"

namespace fw::services::cursor {

Result<json> extract_zip_limited(const fs::path& products, std::span<const std::uint8_t> archive_bytes,
                                 const std::string& name, const std::optional<std::string>& store_id) {
    std::error_code ec;
    fs::path system_temp = fs::temp_directory_path(ec);
    if (ec) return error_from_message(system_error_text(ec));
    auto temp = FW_TRY(storage::TempDir::create(system_temp));
    FW_TRY_VOID(unpack_zip_limited(archive_bytes, temp.path()));
    return install_product_dir(products, temp.path(), name, store_id);
}

}  // namespace fw::services::cursor
