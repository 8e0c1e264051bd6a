/*
 * Holds the settings document in memory and writes each accepted change through to disk.
 * open_storage obtains the document, from the settings file or by joining the legacy files, and
 * hands it to a shared Storage. Reads return copies and patches work on a copy, both under one
 * mutex, so no caller sees a half-applied change. The workshop section carries a revision that a
 * patch must name and that rises by one with each accepted patch; of two editors starting from the
 * same revision, only the first succeeds.
 */
#include "storage/storage.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "storage/json_file.h"
#include "storage/migration.h"

namespace fw::storage {

namespace fs = std::filesystem;

namespace {

// open_storage refuses an existing settings file unless each of these is present and is an object.
constexpr std::array<const char*, 4> kSections{"app", "pet", "widget", "workshop"};

bool is_merged_section(std::string_view name) { return name == "app" || name == "pet" || name == "widget"; }

Result<bool> path_exists(const fs::path& path) {
    std::error_code ec;
    bool found = fs::exists(path, ec);
    if (ec) return error_from_message(ec.message());
    return found;
}

// Names of the plain subfolders of `folder`, in listing order; entries that
// cannot be read are skipped and a folder that cannot be listed gives none.
json subfolder_names(const fs::path& folder) {
    json names = json::array();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_directory(entry_ec) && !entry_ec) names.push_back(it->path().filename().string());
    }
    return names;
}

// Joins six legacy files into four sections: the draft gains the collection's works, and the app
// settings gain the active product. An error from one read fails the whole, so start-up does not
// go on with part of the settings.
Result<json> assemble_legacy_document(const fs::path& data_dir) {
    const fs::path config = data_dir / "config";
    json workshop = FW_TRY(read_json_file(config / "cat-draft.json", kSettingsFileLimit));
    json collection = FW_TRY(read_json_file(config / "cat-collection.json", kSettingsFileLimit));
    workshop["works"] = collection.contains("works") ? collection["works"] : json::array();
    // The first patch must therefore name revision "0", and it produces "1".
    workshop["_revision"] = "0";

    json app = FW_TRY(read_json_file(config / "app-settings.json", kSettingsFileLimit));
    json active = FW_TRY(read_json_file(config / "active_config.json", kSettingsFileLimit));
    // Only a true "enabled" sets activeProduct, to null if no product is named; otherwise app
    // keeps what its own file held.
    if (auto enabled = active.find("enabled"); enabled != active.end() && *enabled == true)
        app["activeProduct"] = active.value("product", json());

    json widget = FW_TRY(read_json_file(config / "widget-settings.json", kSettingsFileLimit));
    // A stored list is kept even if it differs from the folders on disk; the folder names are used
    // only when there is no array.
    if (auto installed = widget.find("installed"); installed == widget.end() || !installed->is_array())
        widget["installed"] = subfolder_names(data_dir / "data" / "packages");

    json pet = FW_TRY(read_json_file(config / "pet-settings.json", kSettingsFileLimit));

    return json{{"app", std::move(app)},
                {"pet", std::move(pet)},
                {"widget", std::move(widget)},
                {"workshop", std::move(workshop)}};
}

// The shared static null lets callers chain lookups without checks. The result is a reference into
// `object`, so it must not outlive it.
const json& member(const json& object, const char* key) {
    static const json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// A stored section without a usable revision text (hand-edited, or written by
// an older build) counts as revision "0"; without that, no patch could ever
// name it and the workshop could not be saved again.
json effective_revision(const json& stored) {
    const json& revision = member(stored, "_revision");
    return parse_revision(revision) ? revision : json("0");
}

Result<json> patch_workshop(const json& stored, const json& patch) {
    const json& given = member(patch, "_revision");
    // The comparison is on the JSON value, not the number, so "07" does not match a stored "7".
    // The second test lets "0" match a section whose revision is unusable. If both sides lack a
    // revision, the first test passes and the parse below rejects the patch.
    if (given != member(stored, "_revision") && given != effective_revision(stored))
        return error_from_message(kStaleRevision);
    std::optional<std::uint64_t> revision = parse_revision(given);
    if (!revision) return error_from_message(kInvalidRevision);
    const json& draft = member(patch, "draft");
    const json& works = member(patch, "works");
    if (!draft.is_object() || !works.is_array() || works.size() > kMaxWorks) return error_from_message(kInvalidDraft);
    // Adding one to the largest value would wrap to 0 and let long outdated drafts match again.
    if (*revision == std::numeric_limits<std::uint64_t>::max()) return error_from_message(kRevisionExhausted);
    json next = patch;
    // The text is normalised on the way: both "41" and "+41" are followed by "42".
    next["_revision"] = std::to_string(*revision + 1);
    return next;
}

}  // namespace

std::optional<std::uint64_t> parse_revision(const json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    // Only one sign is dropped, so "+7" gives 7, while "++7" fails the digit check and "+" alone
    // is left empty.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t number = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), number);
    // With only digits left, this catches overflow: 18446744073709551615 is the last value
    // accepted.
    if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

Storage::Storage(fs::path data_dir, json document) : data_dir_(std::move(data_dir)), document_(std::move(document)) {}

fs::path Storage::settings_path() const { return data_dir_ / "config" / "vossel-preview.json"; }

fs::path Storage::products_dir() const { return data_dir_ / "data" / "products"; }

json Storage::read_section(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = document_.find(name);
    if (it == document_.end()) return json();
    json section = *it;
    // Corrects the copy only. A reader can send this revision back, and patch_workshop accepts it
    // although the stored section still holds the unusable one.
    if (name == "workshop" && section.is_object()) section["_revision"] = effective_revision(section);
    return section;
}

Result<json> Storage::patch_section(std::string_view name, const json& patch) {
    std::lock_guard lock(mutex_);
    if (!patch.is_object()) return error_from_message(kPatchNotObject);
    json copy = document_;
    const std::string key(name);
    if (is_merged_section(name)) {
        // operator[] creates a missing section as null, which the next line turns into an object.
        json& section = copy[key];
        if (!section.is_object()) section = json::object();
        for (const auto& [member, value] : patch.items())
            section[member] = value;
    } else if (name == "workshop") {
        copy[key] = FW_TRY(patch_workshop(copy[key], patch));
    } else {
        return error_from_message(kUnknownSection);
    }
    // The write must come before the assignment: when it fails, this returns with document_
    // untouched, so memory does not run ahead of the file.
    FW_TRY_VOID(write_json_file(settings_path(), copy, kSettingsFileLimit));
    document_ = std::move(copy);
    return document_[key];
}

Result<std::shared_ptr<Storage>> open_storage(const fs::path& data_dir) {
    const fs::path config = data_dir / "config";
    const fs::path skin = config / "vossel-skin.json";
    // Tried at each start for as long as the skin document is missing; an error here stops the
    // opening.
    if (!FW_TRY(path_exists(skin))) FW_TRY_VOID(migrate_skin_file(data_dir / "data" / "desktop-skin", skin));

    const fs::path settings = config / "vossel-preview.json";
    json document;
    if (FW_TRY(path_exists(settings))) {
        document = FW_TRY(read_json_file(settings, kSettingsFileLimit));
        for (const char* section : kSections) {
            auto it = document.find(section);
            // Refusing such a file keeps a later patch from overwriting content this code does not
            // understand.
            if (it == document.end() || !it->is_object()) return error_from_message(kUnknownDocument);
        }
    } else {
        // The result stays in memory only. Until a first patch writes the settings file, every
        // start assembles it again.
        document = FW_TRY(assemble_legacy_document(data_dir));
    }
    return std::make_shared<Storage>(data_dir, std::move(document));
}

}  // namespace fw::storage
