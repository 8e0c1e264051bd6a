#include "api/accessory_package.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace fw::api {

namespace {

// Read far enough to see that a model is too large, never further.
constexpr std::size_t kReadCap = kMaxModelBytes + 1;

std::uint32_t le32(std::string_view bytes, std::size_t at) {
    auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

std::string archive_text(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);
    return text && *text ? text : fallback;
}

bool is_model_name(const char* name) {
    if (!name) return false;
    std::string_view text(name);
    return text.size() > 4 && text.ends_with(".glb");
}

Result<std::string> read_first_model(const std::string& package, bool seven_zip) {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    if (!reader) return error_from_message("无法读取配件包");
    archive* a = reader.get();
    // the seekable zip reader walks the central directory, as zip readers do
    int rc = seven_zip ? archive_read_support_format_7zip(a) : archive_read_support_format_zip_seekable(a);
    if (rc != ARCHIVE_OK) return error_from_message(archive_text(a, "无法读取配件包"));
    if (archive_read_open_memory(a, package.data(), package.size()) != ARCHIVE_OK)
        return error_from_message(archive_text(a, "无法读取配件包"));

    std::string model;
    archive_entry* entry = nullptr;
    while (true) {
        rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF) return model;  // no model entry: the GLB test refuses it
        if (rc < ARCHIVE_WARN) return error_from_message(archive_text(a, "配件包已损坏"));
        if (archive_entry_filetype(entry) != AE_IFREG || !is_model_name(archive_entry_pathname(entry))) continue;
        // A 7z header lists its files in the order they were added, yet an
        // empty file has no place in the packed blocks: the files with data
        // come first, the empty ones after them. An empty model can only be
        // the answer when no other model follows, and then it is refused all
        // the same.
        if (seven_zip && archive_entry_size_is_set(entry) && archive_entry_size(entry) == 0) continue;
        char buffer[65536];
        while (model.size() < kReadCap) {
            std::size_t want = std::min(sizeof buffer, kReadCap - model.size());
            la_ssize_t got = archive_read_data(a, buffer, want);
            if (got < 0) return error_from_message(archive_text(a, "配件包已损坏"));
            if (got == 0) break;
            model.append(buffer, static_cast<std::size_t>(got));
        }
        return model;
    }
}

}  // namespace

bool is_valid_glb(std::string_view model) {
    if (model.size() < 12 || model.size() > kMaxModelBytes) return false;
    if (model.substr(0, 4) != "glTF") return false;
    return le32(model, 4) == 2 && le32(model, 8) == model.size();
}

Result<std::string> extract_accessory_model(std::string package) {
    std::string model;
    if (package.size() >= 2 && package.compare(0, 2, "PK") == 0) {
        model = FW_TRY(read_first_model(package, false));
    } else if (package.size() >= 2 && package.compare(0, 2, "7z") == 0) {
        model = FW_TRY(read_first_model(package, true));
    }
    package.clear();
    package.shrink_to_fit();
    if (!is_valid_glb(model)) return error_from_message(kInvalidAccessoryModel);
    return model;
}

std::optional<std::string> valid_model_version(const std::optional<std::string>& text) {
    if (!text || text->size() != 32) return std::nullopt;
    for (char c : *text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return std::nullopt;
    }
    return text;
}

}  // namespace fw::api
