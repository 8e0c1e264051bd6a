/*
 * Moves product folders between the products folder and the bin by renaming, and lists or deletes
 * what the bin holds. The file system is the only record: the entry name is the identity and the
 * last-write time serves as the deletion time. Names given by the caller are checked before they
 * are joined to a path, and a name already taken on the other side blocks the move.
 */
#include "services/cursor/recycle_bin.h"

#include <chrono>

#include "services/cursor/file_name.h"
#include "services/cursor/files.h"

namespace fw::services::cursor {

namespace {

bool exists_entry(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

json deleted_at(const fs::path& entry) {
    std::error_code ec;
    auto stamp = fs::last_write_time(entry, ec);
    if (ec) return nullptr;
    // file_clock may count from another epoch, so the time is converted to the system clock first;
    // the result is milliseconds since 1970, and an earlier time gives null.
    auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(stamp).time_since_epoch());
    if (since_epoch.count() < 0) return nullptr;
    return since_epoch.count();
}

Status rename_entry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return error_from_message(system_error_text(ec));
    return {};
}

}  // namespace

json list_recycle_bin(const fs::path& products, const fs::path& bin) {
    json out = json::array();
    auto entries = list_folder(bin);
    // A bin that does not exist yet, or cannot be read, shows as an empty list.
    if (!entries) return out;
    for (const auto& entry : *entries) {
        auto name = file_name_text(entry);
        if (!name) continue;
        out.push_back(json{{"type", "cursor"},
                           {"id", "cursor:" + *name},
                           {"name", *name},
                           {"deletedAt", deleted_at(entry)},
                           {"restorable", !exists_entry(products / entry.filename())}});
    }
    return out;
}

Result<json> move_products_to_recycle(const fs::path& products, const fs::path& bin, const json& names,
                                      const std::string& active) {
    if (!names.is_array()) return error_from_message("无效列表");
    std::error_code ec;
    fs::create_directories(bin, ec);
    if (ec) return error_from_message(system_error_text(ec));
    // This pass moves nothing, so one bad name leaves all products in place. In the second pass a
    // failed rename stops the loop, and products moved before it stay in the bin.
    for (const auto& value : names) {
        if (!value.is_string()) return error_from_message("无效产品名");
        const std::string& name = value.get_ref<const std::string&>();
        FW_TRY(check_file_name(name));
        if (name == active || !is_plain_folder(products / text_path(name)) || exists_entry(bin / text_path(name)))
            return error_from_message("无法移入回收站：" + name + "，请先停用产品或检查同名项");
    }
    for (const auto& value : names) {
        fs::path name = text_path(value.get_ref<const std::string&>());
        FW_TRY_VOID(rename_entry(products / name, bin / name));
        // The move is done; a time that cannot be stamped only shows the older one.
        fs::last_write_time(bin / name, fs::file_time_type::clock::now(), ec);
    }
    return json{{"count", names.size()}};
}

Status restore_recycled_product(const fs::path& products, const fs::path& bin, const std::string& name) {
    FW_TRY(check_file_name(name));
    fs::path from = bin / text_path(name);
    if (!is_plain_folder(from)) return error_from_message("无效回收项");
    fs::path to = products / text_path(name);
    // Needed before the rename, which on POSIX systems would replace an empty folder of that name.
    if (exists_entry(to)) return error_from_message("存在同名产品");
    std::error_code ec;
    fs::create_directories(products, ec);
    if (ec) return error_from_message(system_error_text(ec));
    return rename_entry(from, to);
}

Status purge_recycled_product(const fs::path& bin, const std::string& name) {
    FW_TRY(check_file_name(name));
    fs::path target = bin / text_path(name);
    // remove_tree accepts a missing path and plain files, so this test is what turns those into
    // errors.
    if (!is_plain_folder(target)) return error_from_message("无效回收项");
    return remove_tree(target);
}

}  // namespace fw::services::cursor
