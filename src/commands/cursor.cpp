/*
 * Runs the page's pointer actions: cursor_dispatch finds the handler by name in action_table and
 * calls it with a CursorCall, which holds the request's data, the storage, the cursor environment
 * and the product active at that moment. Handlers that change pointers build a map from role to
 * file path and pass it to sc::backup_and_apply. Enabling a product saves the user's scheme to the
 * backup file first when no product is active, and restore_scheme later applies the wanted values,
 * clears the active product and removes that file. Names, roles and cursor files from the page are
 * checked before they are used.
 */
#include "commands/cursor.h"

#include <functional>
#include <limits>
#include <map>

#include "app/command_bodies.h"
#include "platform/cursor/roles.h"
#include "services/cursor/backup.h"
#include "services/cursor/cursor_header.h"
#include "services/cursor/cursor_state.h"
#include "services/cursor/file_name.h"
#include "services/cursor/files.h"
#include "services/cursor/install.h"
#include "services/cursor/preview.h"
#include "services/cursor/product.h"
#include "services/cursor/recycle_bin.h"
#include "services/cursor/zip_archive.h"
#include "shell/shell.h"
#include "storage/json_file.h"
#include "storage/storage.h"

namespace fw::commands {

namespace fs = std::filesystem;
namespace sc = services::cursor;
namespace pc = platform::cursor;

namespace {

constexpr const char* kMissingArgument = "缺少参数";
constexpr const char* kBackupKept = "，已保留原文件，未做任何更改：";
// Ends in a colon because read_backup appends the path of the kept file.
const std::string kBackupDamaged = std::string("光标备份已损坏") + kBackupKept;

// What every action sees, worked out before it runs.
struct CursorCall {
    // The references are borrowed from cursor_dispatch and its caller, so a CursorCall must not be
    // kept beyond the action it was made for.
    const app::CommandContext& ctx;
    storage::Storage& storage;
    pc::CursorEnvironment env;
    const json& data;
    // Read once before the action; set_active_product changes the stored setting but not this
    // copy.
    std::string active;  // "" when no product is active

    fs::path data_dir() const { return storage.data_dir(); }
    fs::path products() const { return storage.products_dir(); }
    fs::path recycle_bin() const { return storage.data_dir() / "data" / "vossel-recycle"; }
    fs::path custom_files() const { return storage.data_dir() / "data" / "vossel-custom"; }
    fs::path backup() const { return storage.data_dir() / sc::kBackupFile; }

    // Null when the data is no object or lacks the key. A key that holds JSON null still gives a
    // pointer, so callers test the type as well.
    const json* key(const char* name) const {
        if (!data.is_object()) return nullptr;
        auto it = data.find(name);
        return it == data.end() ? nullptr : &*it;
    }
};

using Action = std::function<app::CommandResult(CursorCall&)>;

Result<std::string> read_name(const CursorCall& call) {
    const json* name = call.key("name");
    if (!name || !name->is_string()) return error_from_message(kMissingArgument);
    // The name becomes a folder name below the products or recycle folder, so it passes this check
    // before a handler joins it to a path.
    return sc::check_file_name(name->get<std::string>());
}

Result<std::string> read_role(const CursorCall& call) {
    const json* role = call.key("role");
    if (!role || !role->is_string()) return error_from_message(kMissingArgument);
    // The role ends up as a key of the applied values and, in replace_cursor, as a file name, so
    // unknown text is refused here.
    if (!pc::is_cursor_role(role->get<std::string>())) return error_from_message("未知光标角色");
    return role->get<std::string>();
}

json default_values(const CursorCall& call) { return pc::windows_default_cursors(call.env.cursors_folder); }

Status set_active_product(CursorCall& call, const json& value) {
    // Passing null as the value is how restore_scheme clears the active product.
    FW_TRY(call.storage.patch_section("app", json{{"activeProduct", value}}));
    return {};
}

// role -> full path of each product file the page's `files` map names.
Result<json> product_roles(const CursorCall& call, const std::string& name) {
    fs::path folder = call.products() / sc::text_path(name);
    if (!sc::is_plain_folder(folder) || !sc::is_plain_folder(folder / "cur")) return error_from_message("无效产品");
    auto scanned = FW_TRY(sc::scan_cursor_files(folder / "cur"));
    const json* files = call.key("files");
    json roles = json::object();
    for (const auto& role : pc::kCursorRoles) {
        // Without a usable map the result stays empty and ends in the same error as a map that
        // names no known role.
        if (!files || !files->is_object()) break;
        auto wanted = files->find(std::string(role.name));
        if (wanted == files->end() || !wanted->is_string()) continue;
        const sc::ScannedFile* file = nullptr;
        for (const auto& candidate : scanned)
            if (candidate.name == wanted->get_ref<const std::string&>()) file = &candidate;
        if (!file) return error_from_message("未找到光标文件");
        if (!sc::is_plain_file(file->path)) return error_from_message("光标资源无效");
        auto bytes = FW_TRY(sc::read_file(file->path));
        // One bad file fails the whole call. Callers apply the roles only after this function has
        // returned, so no part of the product is applied in that case.
        if (!sc::has_cursor_header(bytes)) return error_from_message("光标资源无效");
        roles[std::string(role.name)] = sc::path_text(file->path);
    }
    if (roles.empty()) return error_from_message("产品未配置可用的光标");
    return roles;
}

app::CommandResult set_cursor_size(CursorCall& call) {
    const json* level = call.key("level");
    // Accepts signed integers from zero up as well as unsigned ones, and refuses -1 and 1.5. A
    // value such as 4294967296 passes here and fails the 32-bit check below, before the cast could
    // turn it into 0.
    if (!level || !(level->is_number_unsigned() || (level->is_number_integer() && level->get<std::int64_t>() >= 0)))
        return error_from_message("档位无效");
    std::uint64_t value = level->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max())
        return error_from_message("number too large to fit in target type");
    return pc::cursor_size(call.env, true, static_cast<std::uint32_t>(value));
}

app::CommandResult cursor_preview(CursorCall& call) {
    const json* path = call.key("path");
    if (!path || !path->is_string()) return error_from_message(kMissingArgument);
    std::error_code ec;
    // Resolves links and ".." and fails for a missing file. The root is resolved the same way;
    // without this, a link inside the data folder could pass the comparison while pointing outside
    // it.
    fs::path file = fs::canonical(sc::text_path(path->get<std::string>()), ec);
    if (ec) return error_from_message(sc::system_error_text(ec));
    fs::path root = fs::canonical(call.data_dir() / "data", ec);
    if (ec) return error_from_message(sc::system_error_text(ec));
    // Inside the data folder, compared by whole components.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // Reaching the end of root means all its components matched. For a root of /d/data, the file
    // /d/data-old/a.cur stops at "data" against "data-old" and is refused, though a plain text
    // prefix would match.
    if (r != root.end()) return error_from_message("无效的光标路径");
    return sc::cursor_preview(file);
}

app::CommandResult set_product_enabled(CursorCall& call) {
    std::string name = FW_TRY(read_name(call));
    json roles = FW_TRY(product_roles(call, name));
    // The product's files are laid over the Windows defaults, so a role it leaves out gets the
    // default and not a pointer left from the product before.
    json values = default_values(call);
    for (auto& [role, path] : roles.items())
        values[role] = path;
    // With a product already active, the current scheme is that product's, and saving it would
    // overwrite the user's own in the backup.
    if (call.active.empty()) {
        // The scheme the user has now is the one to come back to.
        json scheme = FW_TRY(sc::scheme_backup(call.env));
        FW_TRY_VOID(storage::write_json_file(call.backup(), scheme));
    }
    FW_TRY_VOID(sc::backup_and_apply(call.env, call.backup(), values));
    // Stored only after the values were applied, so a failed apply leaves the setting as it was.
    FW_TRY_VOID(set_active_product(call, name));
    return json(nullptr);
}

// Applies `values`, clears the active product, then drops the backup. The
// pointer settings the backup kept apart from the scheme come back with it.
app::CommandResult restore_scheme(CursorCall& call, const json& values, const json& backup) {
    if (backup.is_object() && backup.contains("pointerTheme"))
        call.env.calls->keep_pointer_theme(backup["pointerTheme"]);
    FW_TRY_VOID(sc::backup_and_apply(call.env, call.backup(), values));
    FW_TRY_VOID(set_active_product(call, nullptr));
    std::error_code ec;
    // The backup goes last: if applying or storing fails, it is still there for another try.
    // symlink_status does not follow links, so a dangling link, which read_backup counts as no
    // backup, is removed too.
    if (fs::exists(fs::symlink_status(call.backup(), ec))) {
        fs::remove(call.backup(), ec);
        if (ec) return error_from_message(sc::system_error_text(ec));
    }
    return json(nullptr);
}

// The backup as it is; null only when there is none at all. A backup that
// is there but cannot be read (damaged, no regular file, refused by the
// system) is the user's only record of their own pointers: it fails the
// action and is kept.
Result<json> read_backup(const CursorCall& call) {
    std::error_code ec;
    const auto status = fs::status(call.backup(), ec);  // a dangling link is no backup either
    // Tested before ec, because a missing file can set ec as well and would then be reported as
    // unreadable.
    if (status.type() == fs::file_type::not_found) return json(nullptr);
    auto backup =
        ec ? Result<json>(error_from_message(sc::system_error_text(ec))) : storage::read_json_file(call.backup());
    if (backup) return backup;
    const std::string where = sc::path_text(call.backup());
    if (backup.error().starts_with(storage::kDamagedFile)) return error_from_message(kBackupDamaged + where);
    return error_from_message("无法读取光标备份（" + backup.error() + "）" + kBackupKept + where);
}

app::CommandResult disable_product(CursorCall& call) {
    json values = default_values(call);
    json backup = FW_TRY(read_backup(call));
    // The saved values are used only when a product is active and a backup exists; otherwise the
    // Windows defaults stand. An incomplete backup fails here, before any pointer has changed.
    if (!call.active.empty() && !backup.is_null()) {
        if (!sc::backup_is_complete(backup)) return error_from_message("光标备份不完整");
        values = backup["values"];
    }
    return restore_scheme(call, values, backup);
}

app::CommandResult restore_system_cursor(CursorCall& call) {
    std::string role = FW_TRY(read_role(call));
    json defaults = default_values(call);
    // The map holds this one role, and the active product setting stays as it is.
    FW_TRY_VOID(sc::backup_and_apply(call.env, call.backup(), json{{role, defaults[role]}}));
    return json(nullptr);
}

Result<std::optional<fs::path>> pick_cursor_file(const CursorCall& call) {
    if (!call.ctx.shell) return error_from_message("无法打开文件对话框");
    shell::FileDialogOptions options;
    options.filters = {{"鼠标光标", {"cur", "ani"}}};
    options.parent_label = call.ctx.label;
    return call.ctx.shell->pick_file(options);
}

// chooseSystemCursor (no product) and replaceProductCursor (with_product).
app::CommandResult replace_cursor(CursorCall& call, bool with_product) {
    std::string role = FW_TRY(read_role(call));
    auto chosen = FW_TRY(pick_cursor_file(call));
    // A cancelled dialog is no error: the action answers null and has changed nothing.
    if (!chosen) return json(nullptr);
    if (!sc::is_plain_file(*chosen)) return error_from_message("无效的文件");
    auto bytes = FW_TRY(sc::read_file(*chosen));
    if (!sc::has_cursor_header(bytes)) return error_from_message("无效的光标");

    // Where the copy goes depends on the product. With no product, or one that is not custom, it
    // goes to the shared custom folder and is applied at once. For a custom product it goes to
    // that product's "cur" folder and is applied only if the product is active.
    fs::path target = call.custom_files();
    bool apply = true;
    bool custom_product = false;
    if (with_product) {
        std::string name = FW_TRY(read_name(call));
        fs::path folder = call.products() / sc::text_path(name);
        json description = FW_TRY(sc::describe_product(folder, call.active, false));
        if (description["custom"] == true) {
            custom_product = true;
            target = folder / "cur";
            apply = name == call.active;
        }
    }
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return error_from_message(sc::system_error_text(ec));
    // The extension follows the content and not the chosen file's name: a RIFF file called x.cur
    // is stored under the role's name with ".ani".
    bool animated = sc::starts_with_riff(bytes);
    fs::path written = target / (role + (animated ? ".ani" : ".cur"));
    FW_TRY_VOID(sc::write_file(written, bytes));
    // Points the role at the copy, so the user may move or delete the file they picked.
    if (apply) FW_TRY_VOID(sc::backup_and_apply(call.env, call.backup(), json{{role, sc::path_text(written)}}));
    if (custom_product) {
        // The role's file with the other extension would shadow the new one.
        fs::path other = target / (role + (animated ? ".cur" : ".ani"));
        // The size limit is lifted for this check so that an oversized leftover is removed too.
        // This runs after the apply, when an active product's role already points at the new file.
        if (sc::is_plain_file(other, UINTMAX_MAX)) {
            fs::remove(other, ec);
            if (ec) return error_from_message(sc::system_error_text(ec));
        }
    }
    return json(nullptr);
}

app::CommandResult import_dialog(CursorCall& call) {
    if (!call.ctx.shell) return error_from_message("无法打开文件对话框");
    const json* mode = call.key("mode");
    // Anything but "folder", a missing mode included, asks for a ZIP file.
    bool folder = mode && *mode == "folder";
    shell::FileDialogOptions options;
    options.parent_label = call.ctx.label;
    std::optional<fs::path> chosen;
    if (folder) {
        chosen = FW_TRY(call.ctx.shell->pick_folder(options));
    } else {
        options.filters = {{"ZIP", {"zip"}}};
        chosen = FW_TRY(call.ctx.shell->pick_file(options));
    }
    if (!chosen) return json(nullptr);
    // The name without its extension is passed on as the product's name: "pack.zip" gives "pack".
    std::string stem = sc::path_text(chosen->stem());
    if (stem.empty() || !sc::is_valid_utf8(stem)) return error_from_message("无效文件名");
    if (folder) return sc::install_product_dir(call.products(), *chosen, stem, std::nullopt);
    // A FIFO, a device or a link is no archive, whatever its size.
    if (!sc::is_plain_file(*chosen, UINTMAX_MAX)) return error_from_message("无效的压缩包");
    // The same check again, now with the default size limit, so a file that is too large gets its
    // own message.
    if (!sc::is_plain_file(*chosen)) return error_from_message("压缩包过大");
    auto bytes = FW_TRY(sc::read_file(*chosen));
    return sc::extract_zip_limited(call.products(), bytes, stem, std::nullopt, sc::path_text(*chosen));
}

// Built on the first call and shared from then on. The handlers keep no state of their own; what
// belongs to a request comes in through the CursorCall.
const std::map<std::string, Action, std::less<>>& action_table() {
    static const std::map<std::string, Action, std::less<>> table{
        {"getSystemCursors", [](CursorCall& c) { return pc::read_cursor_scheme(*c.env.registry); }},
        {"getCursorSize", [](CursorCall& c) { return pc::cursor_size(c.env, false, 0); }},
        {"setCursorSize", set_cursor_size},
        {"productDetail",
         [](CursorCall& c) -> app::CommandResult {
             std::string name = FW_TRY(read_name(c));
             return sc::describe_product(c.products() / sc::text_path(name), c.active, true);
         }},
        {"cursorPreview", cursor_preview},
        {"applyProductCursor",
         [](CursorCall& c) -> app::CommandResult {
             std::string name = FW_TRY(read_name(c));
             json roles = FW_TRY(product_roles(c, name));
             // Applies just the roles the page mapped, with no defaults beneath them, and leaves
             // the active product setting alone, unlike setProductEnabled.
             FW_TRY_VOID(sc::backup_and_apply(c.env, c.backup(), roles));
             return json(nullptr);
         }},
        {"setProductEnabled", set_product_enabled},
        {"disableProduct", disable_product},
        {"restoreDefault",
         [](CursorCall& c) -> app::CommandResult {
             // The defaults are applied whatever the backup holds, but it is still read: its
             // pointer theme is handed back, and an unreadable backup stops the action before
             // restore_scheme could delete it.
             json backup = FW_TRY(read_backup(c));
             return restore_scheme(c, default_values(c), backup);
         }},
        {"restoreSystemCursor", restore_system_cursor},
        {"chooseSystemCursor", [](CursorCall& c) { return replace_cursor(c, false); }},
        {"replaceProductCursor", [](CursorCall& c) { return replace_cursor(c, true); }},
        {"createCustom",
         [](CursorCall& c) -> app::CommandResult {
             std::string name = FW_TRY(read_name(c));
             return sc::create_custom_product(c.products(), name, c.env.cursors_folder);
         }},
        {"importDialog", import_dialog},
        {"deleteProducts",
         [](CursorCall& c) -> app::CommandResult {
             const json* names = c.key("names");
             // A missing list is passed on as JSON null, together with the active product's name.
             return sc::move_products_to_recycle(c.products(), c.recycle_bin(), names ? *names : json(nullptr),
                                                 c.active);
         }},
        {"listRecycle",
         [](CursorCall& c) -> app::CommandResult { return sc::list_recycle_bin(c.products(), c.recycle_bin()); }},
        {"restoreRecycle",
         [](CursorCall& c) -> app::CommandResult {
             std::string name = FW_TRY(read_name(c));
             FW_TRY_VOID(sc::restore_recycled_product(c.products(), c.recycle_bin(), name));
             return json(nullptr);
         }},
        {"purgeRecycle",
         [](CursorCall& c) -> app::CommandResult {
             std::string name = FW_TRY(read_name(c));
             FW_TRY_VOID(sc::purge_recycled_product(c.recycle_bin(), name));
             return json(nullptr);
         }},
    };
    return table;
}

}  // namespace

pc::CursorEnvironment cursor_environment(const app::CommandContext& ctx) {
    // An environment registered in the context takes precedence over the system's own.
    if (auto registered = ctx.get<pc::CursorEnvironment>()) return *registered;
    return pc::CursorEnvironment::system();
}

app::CommandResult cursor_dispatch(const app::CommandContext& ctx, const std::string& action, const json& data) {
    auto storage = ctx.get<storage::Storage>();
    if (!storage) return error_from_message("配置存储尚未就绪");
    auto it = action_table().find(action);
    if (it == action_table().end()) return error_from_message("未知光标操作");
    // The local shared pointer keeps the storage alive while the handler uses the plain reference
    // in the call.
    CursorCall call{ctx, *storage, cursor_environment(ctx), data, sc::active_product(*storage)};
    return it->second(call);
}

void cursor_state(json& state, const app::CommandContext& ctx) {
    auto storage = ctx.get<storage::Storage>();
    // Without storage the state is left untouched and no error is raised, so the snapshot command
    // can still answer.
    if (!storage) return;
    sc::cursor_state(state, *storage, cursor_environment(ctx));
}

app::CommandResult cursor(const app::CommandContext& ctx, const std::string& action, const json& data) {
    // The window check is made here and not in cursor_dispatch, so code that calls cursor_dispatch
    // directly runs without it.
    FW_TRY_VOID(app::ensure_main_window(ctx));
    return cursor_dispatch(ctx, action, data);
}

}  // namespace fw::commands
