/*
 * Reads a product folder into JSON and lists its cursor files. describe_product validates the
 * folder, reads the manifest and scans `cur`, then fills in the fields from those results; a
 * failure in one of these steps fails the whole description. The manifest helpers take the parsed
 * JSON and accept several key spellings, answering null or false when nothing fits. The install
 * code uses the same scan, so both pick cursor files by the same rules.
 */
#include "services/cursor/product.h"

#include <utility>

#include "platform/cursor/roles.h"
#include "core/base64.h"
#include "services/cursor/file_name.h"
#include "services/cursor/files.h"
#include "storage/json_file.h"

namespace fw::services::cursor {

namespace {

// The name as text; bytes that are not UTF-8 become U+FFFD.
std::string lossy_name(const fs::path& path) {
    std::string raw = path_text(path.filename());
    if (is_valid_utf8(raw)) return raw;
    std::string out;
    // Once the name fails the test, each byte from 0x80 up becomes its own U+FFFD, even one that
    // belonged to a valid sequence; ASCII bytes stay.
    for (unsigned char c : raw)
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\xEF\xBF\xBD");
    return out;
}

bool is_blank(const std::string& s) {
    for (unsigned char c : s)
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) return false;
    return true;
}

std::string trimmed(const std::string& s) {
    auto space = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t b = 0, e = s.size();
    while (b < e && space(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && space(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Brings an id to text form: the string " 42 " and the number 42 both give "42", while blank
// strings, negative numbers, fractions, booleans and null give nullopt.
std::optional<std::string> usable_store_id(const json& value) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (!is_blank(s)) return trimmed(s);
    } else if (value.is_number_unsigned()) {
        return std::to_string(value.get<std::uint64_t>());
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return std::to_string(value.get<std::int64_t>());
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<ScannedFile>> scan_cursor_files(const fs::path& cur_folder, std::size_t max_entries) {
    std::vector<ScannedFile> found;
    std::vector<std::pair<fs::path, std::string>> stack{{cur_folder, ""}};
    std::size_t budget = max_entries;
    while (!stack.empty()) {
        // Moved out before the pop destroys it. The last folder pushed is read first, so files
        // directly in `cur` come first in the result, then those of the role folders in reverse
        // name order.
        auto [folder, prefix] = std::move(stack.back());
        stack.pop_back();
        auto entries = FW_TRY(list_folder(folder, budget));
        // Every entry counts, cursor file or not: 20 entries in `cur` leave 1004 of the default
        // 1024 for the role folders together.
        budget -= entries.size();
        for (const auto& entry : entries) {
            std::string name = lossy_name(entry);
            // The empty prefix marks the top level, so the scan goes no deeper than one role
            // folder.
            if (prefix.empty() && platform::cursor::is_cursor_role(name) && is_plain_folder(entry)) {
                stack.emplace_back(entry, name + "/");
                continue;
            }
            std::string ext = lower_extension(entry);
            if ((ext == "cur" || ext == "ani") && is_plain_file(entry)) found.push_back({prefix + name, entry});
        }
    }
    return found;
}

json manifest_store_id(const json& manifest) {
    if (!manifest.is_object()) return nullptr;
    // The first usable value wins, and an unusable one does not stop the search: with `storeId`
    // null and only `store.id` 7 besides, the result is "7".
    for (const char* key : {"storeId", "store_product_id", "storeProductId"}) {
        if (auto it = manifest.find(key); it != manifest.end())
            if (auto id = usable_store_id(*it)) return *id;
    }
    if (auto store = manifest.find("store"); store != manifest.end() && store->is_object()) {
        for (const char* key : {"product_id", "productId", "id"}) {
            if (auto it = store->find(key); it != store->end())
                if (auto id = usable_store_id(*it)) return *id;
        }
    }
    return nullptr;
}

bool manifest_is_custom(const json& manifest) {
    if (!manifest.is_object()) return false;
    auto type = manifest.find("type");
    if (type != manifest.end() && type->is_string() && *type == "custom") return true;
    auto flag = manifest.find("custom_product");
    return flag != manifest.end() && flag->is_boolean() && flag->get<bool>();
}

Result<json> describe_product(const fs::path& folder, const std::string& active, bool with_files) {
    auto name = file_name_text(folder);
    if (!name) return error_from_message("无效目录");
    if (!is_plain_folder(folder) || !is_plain_folder(folder / "cur")) return error_from_message("缺少 cur 目录");
    // The larger limit is needed because the install may have added a store id to a manifest
    // already at the source limit.
    json manifest = FW_TRY(storage::read_plain_json_file(folder / "manifest.json", kMaxInstalledManifestBytes));
    auto files = FW_TRY(scan_cursor_files(folder / "cur"));

    json out = json::object();
    out["name"] = *name;
    auto display = manifest.find("name");
    out["displayName"] = display != manifest.end() && display->is_string() ? display->get<std::string>() : *name;
    out["enabled"] = *name == active;
    out["custom"] = manifest_is_custom(manifest);
    out["productDir"] = path_text(folder);
    out["includedCount"] = files.size();
    out["storeId"] = manifest_store_id(manifest);

    fs::path preview = folder / text_path(kPreviewFile);
    if (is_plain_file(preview, UINTMAX_MAX)) {
        std::error_code ec;
        auto size = fs::file_size(preview, ec);
        if (ec) return error_from_message(system_error_text(ec));
        // A larger picture is left out and the product is still described. At the limit, base64
        // gives 5,592,404 characters.
        if (size <= kMaxPreviewBytes) {
            auto bytes = FW_TRY(read_file(preview));
            out["previewUrl"] = "data:image/png;base64," + core::base64_encode(bytes);
        }
    }
    if (with_files) {
        json listed = json::object();
        for (const auto& file : files)
            listed[file.name] = json{{"name", file.name}, {"path", path_text(file.path)}};
        out["files"] = listed;
    }
    out["manifest"] = manifest;
    return out;
}

}  // namespace fw::services::cursor
