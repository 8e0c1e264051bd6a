/*
 * Walks one folder per call and calls itself for subfolders with the depth lowered by one, so the
 * depth limit also ends the recursion. Errors are collected through error codes and returned as
 * values, and a failure in a subfolder passes up through the callers unchanged. The name filter
 * decides which regular files are copied.
 */
#include "core/copy_dir.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace fw::core {

namespace fs = std::filesystem;

namespace {

bool has_extension(const fs::path& name, std::span<const std::string_view> extensions) {
    std::string ext = name.extension().string();
    // An empty extension or a lone dot, as in "name.", leaves no letters to compare.
    if (ext.size() < 2) return false;
    ext.erase(0, 1);
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::ranges::find(extensions, ext) != extensions.end();
}

}  // namespace

Status copy_dir_recursive(const fs::path& source, const fs::path& destination, unsigned depth,
                          std::span<const std::string_view> extensions) {
    if (depth == 0) return ok();
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return error_from_message(ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return error_from_message(ec.message());
        const fs::directory_entry& entry = *it;
        fs::file_status status = entry.symlink_status(ec);
        if (ec) return error_from_message(ec.message());
        const fs::path name = entry.path().filename();
        if (fs::is_symlink(status)) continue;
        if (fs::is_directory(status)) {
            FW_TRY_VOID(copy_dir_recursive(entry.path(), destination / name, depth - 1, extensions));
            continue;
        }
        if (!fs::is_regular_file(status) || !has_extension(name, extensions)) continue;
        fs::create_directories(destination, ec);
        if (ec) return error_from_message(ec.message());
        fs::copy_file(entry.path(), destination / name, fs::copy_options::overwrite_existing, ec);
        if (ec) return error_from_message(ec.message());
    }
    // A failed increment makes the iterator equal to the end iterator, so the loop stops as if
    // finished and only this check reports the error.
    if (ec) return error_from_message(ec.message());
    return ok();
}

}  // namespace fw::core
