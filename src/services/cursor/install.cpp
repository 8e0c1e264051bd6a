/*
 * Builds a product in a staging folder under the products folder, then renames it to its final
 * name as the last step that can fail. Both entry points check the name, refuse one already taken,
 * and only then create the temporary folder. A folder install finds the product root, copies
 * cursor files, pictures and the card picture against one shared byte budget, and rewrites the
 * manifest; a custom product copies the system's cursors under their role names. A failure on the
 * way returns early, before anything appears under the target name.
 */
#include "services/cursor/install.h"

#include "platform/cursor/roles.h"
#include "platform/cursor/scheme.h"
#include "services/cursor/cursor_header.h"
#include "services/cursor/file_name.h"
#include "services/cursor/files.h"
#include "services/cursor/product.h"
#include "storage/json_file.h"
#include "storage/temp_path.h"

namespace fw::services::cursor {

namespace {

Status make_folders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return error_from_message(system_error_text(ec));
    return {};
}

// Looks at the entry itself, so a link whose target is gone still counts as taking the name.
bool exists_entry(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The folder holding `cur`: the source itself, or its first subfolder (in
// name order) that holds one.
Result<fs::path> product_root(const fs::path& source) {
    // The source itself wins; otherwise just one level of subfolders is tried. With `A/cur` and
    // `B/cur`, `A` is chosen.
    if (is_plain_folder(source / "cur")) return source;
    auto entries = FW_TRY(list_folder(source, kMaxProductEntries));
    for (const auto& entry : entries)
        if (is_plain_folder(entry) && is_plain_folder(entry / "cur")) return entry;
    return error_from_message("产品包缺少 cur 文件夹");
}

// Copies one picture into the staging folder under the install budget.
Status copy_picture(const fs::path& from, const fs::path& to, std::uintmax_t& budget) {
    auto bytes = FW_TRY(read_file(from));
    // Checked before the write, against what the earlier copies left. After 40,000,000 bytes,
    // 27,108,864 remain, so a file of 30,000,000 is refused.
    if (bytes.size() > budget) return error_from_message("产品过大");
    FW_TRY_VOID(write_file(to, bytes));
    budget -= bytes.size();
    return {};
}

Status rename_into_place(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return error_from_message(system_error_text(ec));
    return {};
}

// The manifest of the product root; its errors name the file as `shown` names it.
Result<json> read_manifest(const fs::path& file, const ShownName& shown) {
    auto manifest = storage::read_plain_json_file(file, kMaxManifestBytes);
    if (manifest || !shown) return manifest;
    // The reader's texts end with the path it was given.
    std::string text = std::move(manifest.error());
    // The match is on the exact path text at the end; an error with another ending passes through
    // unchanged.
    const std::string raw = file.string();
    if (text.ends_with(raw)) text.replace(text.size() - raw.size(), raw.size(), shown(file));
    return error_from_message(text);
}

}  // namespace

Result<json> install_product_dir(const fs::path& products, const fs::path& source, const std::string& name,
                                 const std::optional<std::string>& store_id, const ShownName& shown) {
    fs::path root = FW_TRY(product_root(source));
    FW_TRY(check_file_name(name));
    fs::path target = products / text_path(name);
    if (exists_entry(target)) return error_from_message("同名产品已存在");
    FW_TRY_VOID(make_folders(products));
    // Created inside `products` so that the final rename need not cross file systems, where a
    // rename would fail.
    auto temp = FW_TRY(storage::TempDir::create(products));
    fs::path staging = temp.path() / "product";

    auto files = FW_TRY(scan_cursor_files(root / "cur"));
    if (files.empty()) return error_from_message("未找到光标");
    std::uintmax_t budget = kInstallBudget;
    for (const auto& file : files) {
        // The name may carry a role folder, as in `Role/file.cur`, which is why the parent folder
        // is made for each file.
        fs::path dest = staging / "cur" / text_path(file.name);
        FW_TRY_VOID(make_folders(dest.parent_path()));
        auto bytes = FW_TRY(read_file(file.path));
        if (bytes.size() > budget) return error_from_message("产品过大");
        if (!has_cursor_header(bytes)) return error_from_message("光标格式无效");
        FW_TRY_VOID(write_file(dest, bytes));
        budget -= bytes.size();
    }

    if (is_plain_folder(root / "png")) {
        FW_TRY_VOID(make_folders(staging / "png"));
        // the pictures share the entry limit with the cursor files
        auto pictures = list_folder(root / "png", kMaxProductEntries - files.size());
        // Just the entry limit is fatal here; a `png` folder that cannot be listed for another
        // reason is treated as empty. With 30 cursor files, up to 994 entries are allowed; the
        // subtraction cannot wrap, since the scan returns at most 1024 files.
        if (!pictures && pictures.error() == kTooManyFiles) return std::unexpected(pictures.error());
        for (const auto& picture : pictures ? *pictures : std::vector<fs::path>{}) {
            if (lower_extension(picture) != "png" || !is_plain_file(picture)) continue;
            FW_TRY_VOID(copy_picture(picture, staging / "png" / picture.filename(), budget));
        }
    }
    // The card picture is optional; a link of that name is not followed.
    fs::path preview = root / text_path(kPreviewFile);
    if (is_plain_file(preview)) FW_TRY_VOID(copy_picture(preview, staging / text_path(kPreviewFile), budget));

    json manifest = FW_TRY(read_manifest(root / "manifest.json", shown));
    // Replaces a `storeId` the source carried, with null when the install has no store id. The
    // added key is why the write allows more bytes than the read.
    manifest["storeId"] = store_id ? json(*store_id) : json(nullptr);
    FW_TRY_VOID(storage::write_json_file(staging / "manifest.json", manifest, kMaxInstalledManifestBytes));

    FW_TRY_VOID(rename_into_place(staging, target));
    std::string installed = path_text(target);
    return json{{"selectedName", name}, {"importedDirs", json::array({installed})}, {"installedDir", installed}};
}

Result<json> create_custom_product(const fs::path& products, const std::string& name,
                                   const fs::path& system_cursors_folder) {
    FW_TRY(check_file_name(name));
    FW_TRY_VOID(make_folders(products));
    fs::path target = products / text_path(name);
    if (exists_entry(target)) return error_from_message("同名产品已存在");
    auto temp = FW_TRY(storage::TempDir::create(products));
    fs::path staging = temp.path() / "product";
    FW_TRY_VOID(make_folders(staging / "cur"));

    json defaults = platform::cursor::windows_default_cursors(system_cursors_folder);
    for (const auto& role : platform::cursor::kCursorRoles) {
        // `defaults` must hold a string under each role name, since get_ref throws on another
        // type; a role with an empty path is left out.
        const std::string& from = defaults[std::string(role.name)].get_ref<const std::string&>();
        if (from.empty()) continue;
        std::string file = std::string(role.name) + (from.ends_with(".ani") ? ".ani" : ".cur");
        std::error_code ec;
        fs::copy_file(text_path(from), staging / "cur" / file, fs::copy_options::overwrite_existing, ec);
        if (ec) return error_from_message(system_error_text(ec));
    }
    // `type` set to `custom` is what manifest_is_custom recognises.
    FW_TRY_VOID(storage::write_json_file(staging / "manifest.json", json{{"type", "custom"}}));
    FW_TRY_VOID(rename_into_place(staging, target));
    return json{{"productName", name}};
}

}  // namespace fw::services::cursor
