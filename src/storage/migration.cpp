/*
 * Finds the data directory under a home folder and fills it when it is missing, either with a bare
 * config folder or with the contents of the legacy folder. The import builds its tree inside a
 * TempDir in home and publishes it with a single rename, so an error in any earlier step leaves
 * the target name unused and the TempDir destructor clears the partial copy. The skin conversion
 * is the last import step; it takes plain paths, so it can also run on its own against another
 * pair.
 */
#include "storage/migration.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "core/posix_io.h"
#include "core/base64.h"
#include "core/bounded_json.h"
#include "core/copy_dir.h"
#include "storage/json_file.h"
#include "storage/temp_path.h"

namespace fw::storage {

namespace fs = std::filesystem;

namespace {

using core::errno_text;

// A missing path is an answer, false, and not an error; a lookup that fails, for instance for lack
// of permission, becomes an error result where the other overload would throw.
Result<bool> path_exists(const fs::path& path) {
    std::error_code ec;
    bool found = fs::exists(path, ec);
    if (ec) return error_from_message(ec.message());
    return found;
}

Status create_folders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return error_from_message(ec.message());
    return ok();
}

// Moves the staged folder into place without ever replacing something that
// appeared there meanwhile.
Status rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return ok();
    // These two codes mean that the kernel or the file system does not support the flag, so the
    // code goes on to the plain rename. Any other code, EEXIST included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return error_from_message(errno_text(errno));
    std::error_code ec;
    if (fs::exists(to, ec)) return error_from_message(errno_text(EEXIST));
    if (::rename(from.c_str(), to.c_str()) == 0) return ok();
    return error_from_message(errno_text(errno));
}

// The id becomes part of a file name. With only ASCII letters, digits and hyphens allowed, it can
// hold no dot or slash, so id + ".png" names an entry directly in the skin folder.
bool is_skin_id(const json& id) {
    if (!id.is_string()) return false;
    const std::string& text = id.get_ref<const std::string&>();
    if (text.empty() || text.size() > 64) return false;
    // The unsigned type matters: std::isalnum has no defined result for a negative char. The 0x80
    // test keeps out letters that a locale might add.
    for (unsigned char c : text)
        if (!(std::isalnum(c) && c < 0x80) && c != '-') return false;
    return true;
}

Status import_legacy(const fs::path& home, const fs::path& legacy, const fs::path& target) {
    TempDir temp = FW_TRY(TempDir::create(home));
    // The tree sits one level below the temporary folder, so the rename takes away only "import"
    // and temp still has its own folder to remove.
    const fs::path staged = temp.path() / "import";
    FW_TRY_VOID(create_folders(staged / "config"));

    static constexpr std::array<const char*, 8> kFiles{"app-settings.json", "widget-settings.json", "pet-settings.json",
                                                       "cat-draft.json",    "cat-collection.json",  "input-stats.json",
                                                       "auth_session.json", "active_config.json"};
    for (const char* name : kFiles) {
        const fs::path source = legacy / "config" / name;
        // A file that is absent is skipped, but one that exists and cannot be read ends the whole
        // import.
        if (!FW_TRY(path_exists(source))) continue;
        const std::string_view kind(name);
        // One limit serves both the read and the write of a file; six of the eight names fall
        // through to the settings limit.
        const std::size_t limit = kind == "auth_session.json"  ? kSessionFileLimit
                                  : kind == "input-stats.json" ? kStatsFileLimit
                                                               : kSettingsFileLimit;
        json value = FW_TRY(read_json_file(source, limit));
        // The session file keeps its token as the earlier edition stored it;
        // the session layer protects it when it next writes the file.
        const std::string out = std::string_view(name) == "auth_session.json" ? "vossel-auth.json" : name;
        FW_TRY_VOID(write_json_file(staged / "config" / out, value, limit));
    }

    static constexpr std::array<const char*, 3> kFolders{"data/products", "data/packages", "data/custom_cursors"};
    for (const char* folder : kFolders) {
        std::error_code ec;
        // The error code is ignored here, so a folder that is missing or is not a directory is
        // skipped. Once a copy starts, its failure fails the import.
        if (!fs::is_directory(legacy / folder, ec)) continue;
        FW_TRY_VOID(core::copy_dir_recursive(legacy / folder, staged / folder, kImportDepth, kCursorKinds));
    }

    // Written into the staged tree so that the same rename publishes it. open_storage then finds
    // vossel-skin.json and does not convert again.
    FW_TRY_VOID(migrate_skin_file(legacy / "data" / "desktop-skin", staged / "config" / "vossel-skin.json"));
    return rename_no_replace(staged, target);
}

}  // namespace

// The order of the checks makes the import happen once: an existing target wins even when the
// legacy folder is still there. After a failed import the target is still absent, so the next call
// tries again.
Result<fs::path> resolve_data_dir(const fs::path& home) {
    const fs::path target = home / kDataDirName;
    if (FW_TRY(path_exists(target))) return target;
    const fs::path legacy = home / kLegacyDirName;
    if (!FW_TRY(path_exists(legacy))) {
        FW_TRY_VOID(create_folders(target / "config"));
        return target;
    }
    FW_TRY_VOID(import_legacy(home, legacy, target));
    return target;
}

std::optional<std::string> read_image_data_url(const fs::path& folder, const std::string& name,
                                               const std::string& subtype) {
    const fs::path path = folder / name;
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the S_ISREG test even when it
    // points to a picture.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxSkinPicture) return std::nullopt;
    // the entry may have been replaced since (a FIFO must not hold the start)
    auto read = core::read_regular_file(path, kMaxSkinPicture, /*follow_links=*/false);
    if (!read) return std::nullopt;  // unreadable, or grew after the size check
    const std::string& bytes = *read;
    // Base64 turns 3 bytes into 4 characters, so a picture at the 20 MiB limit becomes about 26.7
    // MiB of text in the document.
    return "data:image/" + subtype + ";base64," +
           core::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool keep_skin_item(const json& item, const fs::path& skin_folder, json& images) {
    if (!item.is_object()) return false;
    auto id_it = item.find("id");
    if (id_it == item.end() || !is_skin_id(*id_it)) return false;
    const std::string& id = id_it->get_ref<const std::string&>();
    std::optional<std::string> original = read_image_data_url(skin_folder, id + ".png", "png");
    // A built-in item without a picture is kept and its "original" is recorded as null. A missing
    // cutout is recorded the same way and never drops an item.
    if (!original && !id.starts_with("builtin-")) return false;
    std::optional<std::string> cutout = read_image_data_url(skin_folder, id + ".cutout.png", "png");
    images[id] = json{{"original", original ? json(*original) : json()}, {"cutout", cutout ? json(*cutout) : json()}};
    return true;
}

Status migrate_skin_file(const fs::path& skin_folder, const fs::path& target) {
    const fs::path source = skin_folder / "skin.json";
    if (!FW_TRY(path_exists(source))) return ok();
    json config = FW_TRY(read_json_file(source));
    json images = json::object();
    json items = config.contains("items") ? config["items"] : json();
    if (items.is_array()) {
        json kept = json::array();
        // The cap counts items looked at, not items kept: of 30 items with 10 rejected among the
        // first 24, 14 remain and the last 6 are not examined.
        for (std::size_t i = 0; i < items.size() && i < kMaxSkinItems; ++i)
            if (keep_skin_item(items[i], skin_folder, images)) kept.push_back(items[i]);
        items = std::move(kept);
    }
    // Also runs when "items" was absent or not an array: an absent one is stored as null, another
    // value goes back unchanged.
    config["items"] = std::move(items);
    std::optional<std::string> wallpaper = read_image_data_url(skin_folder, "christmas-snow-wallpaper.jpg", "jpeg");
    json document{{"config", std::move(config)},
                  {"images", std::move(images)},
                  {"wallpaper", wallpaper ? json(*wallpaper) : json()},
                  {"enabled", false}};
    return write_json_file(target, document, kSkinFileLimit);
}

}  // namespace fw::storage
