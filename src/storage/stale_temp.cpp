/*
 * Deletes leftovers whose name and age both mark them as abandoned. The name test works on text
 * alone, the folder sweep adds the age test, and the outer function runs that sweep over two fixed
 * folders and one level of cache folders. Errors are not reported: a failing entry is passed over,
 * and the count covers only entries removed without error.
 */
#include "storage/stale_temp.h"

#include <string>

#include "core/file_release.h"
#include "storage/temp_path.h"

namespace fw::storage {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kSuffixLength = 6;

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
}  // namespace

bool is_temp_name(std::string_view name) {
    const std::string_view temp = kTempPrefix;
    const std::string_view released = core::kReleasePrefix;
    const std::string_view prefix = name.starts_with(released) ? released : temp;
    // The length is compared first, so ".tmpA1b2C3" (4 + 6 characters) can pass while
    // ".tmpA1b2C3.json" cannot. A name with neither prefix is measured against the temporary one
    // and fails here.
    if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!is_alnum(c)) return false;
    return true;
}

std::size_t remove_stale_temp_entries(const fs::path& folder, fs::file_time_type now) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return 0;
    std::size_t removed = 0;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path entry = it->path();
        if (!is_temp_name(entry.filename().string())) continue;
        std::error_code entry_ec;
        // The entry's own time: a link is judged by itself, not its target.
        auto status = fs::symlink_status(entry, entry_ec);
        if (entry_ec) continue;
        fs::file_time_type written;
        if (fs::is_symlink(status)) {
            written = fs::file_time_type::min();  // a link is never something this program writes in progress
        } else {
            written = fs::last_write_time(entry, entry_ec);
            // In a sweep at 12:00, an entry written after 11:55 stays and one written at 11:55
            // exactly goes. An entry whose time cannot be read stays too.
            if (entry_ec || written > now - kStaleTempAge) continue;
        }
        // remove_all removes links inside a folder without following them.
        if (fs::remove_all(entry, entry_ec) > 0 && !entry_ec) ++removed;
    }
    return removed;
}

std::size_t remove_stale_temp_files(const fs::path& data_dir, fs::file_time_type now) {
    std::size_t removed = remove_stale_temp_entries(data_dir / "config", now);
    removed += remove_stale_temp_entries(data_dir / "data" / "products", now);
    std::error_code ec;
    const fs::path caches = data_dir / "data" / "vossel-accessories";
    fs::directory_iterator it(caches, ec), end;
    if (ec) return removed;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code entry_ec;
        // symlink_status does not follow links, so a link to a folder is not swept as a cache
        // folder.
        if (fs::is_directory(fs::symlink_status(it->path(), entry_ec)) && !entry_ec)
            removed += remove_stale_temp_entries(it->path(), now);
    }
    return removed;
}

}  // namespace fw::storage
