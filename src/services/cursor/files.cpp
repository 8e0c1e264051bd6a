/*
 * Wraps std::filesystem calls so that their failures come back as Result or Status values with a
 * message text. Each type test goes through symlink_status, which looks at the entry itself, so a
 * link to a file or folder passes neither plain test. The scan and install code builds on the
 * listings, while remove_tree walks folders by its own recursion. No state is kept between calls,
 * so a test can be out of date by the time a later call acts.
 */
#include "services/cursor/files.h"

#include <algorithm>
#include <fstream>

#include "core/bounded_json.h"
#include "core/posix_io.h"
#include "services/cursor/file_name.h"

namespace fw::services::cursor {

std::string system_error_text(const std::error_code& ec) { return ec.message(); }

bool is_link(const fs::path& path) {
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    return !ec && fs::is_symlink(st);
}

bool is_plain_file(const fs::path& path, std::uintmax_t limit) {
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(st)) return false;
    // The limit is inclusive: a file of exactly `limit` bytes passes.
    auto size = fs::file_size(path, ec);
    return !ec && size <= limit;
}

bool is_plain_folder(const fs::path& path) {
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    return !ec && fs::is_directory(st);
}

std::optional<std::string> file_name_text(const fs::path& path) {
    std::string name = path_text(path.filename());
    if (name.empty() || !is_valid_utf8(name)) return std::nullopt;
    return name;
}

std::string lower_extension(const fs::path& path) {
    std::string ext = path_text(path.extension());
    // `A.CUR` gives `cur`; a name such as `.cur` counts as having no extension and gives an empty
    // string.
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

Result<Bytes> read_file(const fs::path& path) {
    // Never waits on a FIFO or a device that took the place of a checked
    // file, and never reads past the file limit.
    auto bytes = core::read_regular_file(path, kMaxFileBytes);
    if (!bytes) {
        switch (bytes.error().problem) {
            case core::FileProblem::Missing: return error_from_message(core::errno_text(ENOENT));
            case core::FileProblem::NotRegular: return error_from_message("无效的文件");
            case core::FileProblem::TooLarge: return error_from_message("文件过大");
            case core::FileProblem::System: return error_from_message(core::errno_text(bytes.error().error));
        }
    }
    return Bytes(bytes->begin(), bytes->end());
}

Status write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return error_from_message(core::errno_text(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so a write error such as a full disk may first show
    // here; the test has to come after the close.
    out.close();
    if (!out) return error_from_message(core::errno_text(errno));
    return {};
}

Result<std::vector<fs::path>> list_folder(const fs::path& folder) { return list_folder(folder, SIZE_MAX); }

Result<std::vector<fs::path>> list_folder(const fs::path& folder, std::size_t max_entries) {
    std::error_code ec;
    std::vector<fs::path> out;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return error_from_message(system_error_text(ec));
    for (; it != end; it.increment(ec)) {
        if (ec) return error_from_message(system_error_text(ec));
        // Tested before the push, so a folder of exactly `max_entries` entries succeeds: with a
        // limit of 2, the third entry fails the call.
        if (out.size() == max_entries) return error_from_message(kTooManyFiles);
        out.push_back(it->path());
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop, so its
    // error has to be picked up here.
    if (ec) return error_from_message(system_error_text(ec));
    std::sort(out.begin(), out.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return out;
}

Status remove_tree(const fs::path& path) {
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return {};
        return error_from_message(system_error_text(ec));
    }
    if (fs::is_directory(st)) {
        // Walk by hand: a link met inside is removed itself, never entered.
        std::vector<fs::path> children;
        fs::directory_iterator it(path, ec), end;
        if (ec) return error_from_message(system_error_text(ec));
        for (; it != end; it.increment(ec)) {
            if (ec) return error_from_message(system_error_text(ec));
            children.push_back(it->path());
        }
        // Deletion starts after the iteration has ended, so the iterator never runs over a folder
        // being changed. Children go first because fs::remove deletes a folder only when it is
        // empty; the first failure stops the walk, and what was removed by then stays gone.
        for (const auto& child : children)
            FW_TRY_VOID(remove_tree(child));
    }
    fs::remove(path, ec);
    if (ec) return error_from_message(system_error_text(ec));
    return {};
}

}  // namespace fw::services::cursor
