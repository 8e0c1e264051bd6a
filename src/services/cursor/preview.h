// Pictures of cursor files for the pages: each cursor image resource becomes
// an icon data URL (the same bytes with the resource type switched from
// cursor to icon, which browsers draw), and the first cursor image's hotspot
// is reported. Animated cursors are walked as RIFF "ACON" files through their
// "LIST"/"fram" chunk to the "icon" chunks, in file order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace fw::services::cursor {

// {filename, frames, hotspot}.
Result<json> cursor_preview(const std::filesystem::path& path);

// Adds at most one frame for one image resource, and the hotspot when it is
// the first cursor image.
void preview_frame(std::span<const std::uint8_t> resource, json& frames, json& hotspot);

std::string format_icon_data_url(const std::string& base64);

// The preview of bytes already read (the file-level checks are the caller's).
json preview_of_bytes(std::span<const std::uint8_t> bytes);

}  // namespace fw::services::cursor
