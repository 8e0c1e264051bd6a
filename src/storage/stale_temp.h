// Leftovers of writes that never finished: a process killed between creating
// a temporary file (or an install's staging folder) and its rename leaves it
// behind, and nothing else would ever remove it. Start-up sweeps the folders
// this program writes for entries with its own temporary name that are old
// enough not to belong to a write in progress.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace fw::storage {

// A write or an install finishes well within this; anything older with a
// temporary name is a leftover.
inline constexpr std::chrono::minutes kStaleTempAge{5};

// ".tmp" followed by exactly six ASCII letters or digits: the names that
// create_temp_file and TempDir give (and mkstemp's ".tmpXXXXXX"); and ".old"
// with six, the second name of a replaced file that was still to be removed
// when its process ended (core/file_release.h).
bool is_temp_name(std::string_view name);

// Removes the temporary entries directly inside `folder` last written before
// `now` - kStaleTempAge: files, links (the link, never what it points to) and
// folders with everything in them. A missing folder is fine; entries that
// cannot be removed are left. Answers how many were removed.
std::size_t remove_stale_temp_entries(const std::filesystem::path& folder, std::filesystem::file_time_type now);

// The same for every folder of the data directory that receives temporary
// files: config/, data/products/ and each cache folder in
// data/vossel-accessories/.
std::size_t remove_stale_temp_files(
    const std::filesystem::path& data_dir,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

}  // namespace fw::storage
