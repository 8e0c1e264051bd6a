/*
 * Turns a cursor file into JSON for display. cursor_preview checks and reads the file,
 * preview_of_bytes picks between the RIFF walk and a single image, and preview_frame appends to
 * the `frames` and `hotspot` values handed to it. Image data that does not fit the expected layout
 * adds no frame rather than failing, so `frames` can be empty.
 */
#include "services/cursor/preview.h"

#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "core/base64.h"
#include "services/cursor/cursor_header.h"
#include "services/cursor/files.h"

namespace fw::services::cursor {

namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The array type admits only four-letter literals; the caller makes sure that four bytes exist at
// `at`.
bool id_is(std::span<const std::uint8_t> b, std::size_t at, const char (&id)[5]) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}

json file_name_object(const fs::path& path) {
    std::string name = path_text(path.filename());
    if (name.empty()) return nullptr;
    json units = json::array();
    // `a.cur` becomes [97, 46, 99, 117, 114]; a character beyond U+FFFF takes two units.
    for (char16_t unit : platform::utf8_to_utf16(name))
        units.push_back(static_cast<unsigned>(unit));
    return json{{"Windows", units}};
}

}  // namespace

std::string format_icon_data_url(const std::string& base64) { return "data:image/x-icon;base64," + base64; }

void preview_frame(std::span<const std::uint8_t> b, json& frames, json& hotspot) {
    // 22 bytes are the 6-byte header and the first 16-byte directory entry, so the reads up to
    // b[13] stay in range.
    if (b.size() < 22 || b[0] != 0 || b[1] != 0 || (b[2] != 1 && b[2] != 2) || b[3] != 0) return;
    if (b[2] == 2 && hotspot.is_null()) {
        hotspot = json{{"x", b[10] | (b[11] << 8)},
                       {"y", b[12] | (b[13] << 8)},
                       {"width", b[6] == 0 ? 256 : b[6]},
                       {"height", b[7] == 0 ? 256 : b[7]}};
    }
    std::vector<std::uint8_t> icon(b.begin(), b.end());
    icon[2] = 1;
    frames.push_back(format_icon_data_url(core::base64_encode(icon)));
}

json preview_of_bytes(std::span<const std::uint8_t> b) {
    json frames = json::array();
    json hotspot = nullptr;
    if (b.size() > 3 && starts_with_riff(b)) {
        std::size_t at = 12;
        while (at + 8 <= b.size()) {
            std::size_t size = le32(b, at + 4);
            // Subtracting keeps the test from overflowing on a huge size, and the loop condition
            // ensures that the difference does not go below zero.
            if (size > b.size() - at - 8) break;  // the chunk runs past the end
            if (id_is(b, at, "icon")) {
                preview_frame(b.subspan(at + 8, size), frames, hotspot);
            } else if (id_is(b, at, "LIST") && size >= 4 && id_is(b, at + 8, "fram")) {
                at += 12;  // into the list, to its first sub-chunk
                continue;
            }
            // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
            at += 8 + size + (size % 2);
        }
    } else {
        preview_frame(b, frames, hotspot);
    }
    return json{{"frames", frames}, {"hotspot", hotspot}};
}

Result<json> cursor_preview(const fs::path& path) {
    if (!is_plain_file(path)) return error_from_message("光标文件不存在或太大");
    auto bytes = FW_TRY(read_file(path));
    if (!has_cursor_header(bytes)) return error_from_message("光标格式无效");
    json out = preview_of_bytes(bytes);
    out["filename"] = file_name_object(path);
    return out;
}

}  // namespace fw::services::cursor
