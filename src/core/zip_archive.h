// Unpacking a zip archive with limits: at most 1,024 entries and 64 MiB
// unpacked, every path checked before anything is written, folders, links
// and other special entries skipped.
//
// Entry names: an entry flagged as UTF-8 must be valid UTF-8. An unflagged
// name is taken as UTF-8 when its bytes are valid UTF-8 (Info-ZIP's `zip`
// writes names that way); otherwise it is read as GBK (code page 936), the
// code page Chinese editions of Windows write unflagged names in; a name that
// is neither fails with "文件名无效".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::core {

inline constexpr std::size_t kMaxZipEntries = 1024;
inline constexpr std::uintmax_t kMaxUnpackedBytes = 67'108'864;

// Unpacks into `folder` (which must exist) under the limits and checks above.
Status unpack_zip_limited(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

// The text of an unflagged zip entry name (see above), or nullopt.
std::optional<std::string> zip_name_text(std::string_view raw);

}  // namespace fw::core
