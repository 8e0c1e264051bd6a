// Temporary files and folders named ".tmp" followed by six random letters or
// digits, created next to what they stand in for so that a final rename
// stays on one file system. A TempDir removes itself and everything left in
// it when it goes out of scope.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace fw::storage {

inline constexpr const char* kTempPrefix = ".tmp";

// Six characters from [A-Za-z0-9], from the system's secure random source.
std::string random_suffix(std::size_t length = 6);

// An open, newly created (exclusive) file inside `folder`.
struct TempFile {
    int fd = -1;
    std::filesystem::path path;
};
Result<TempFile> create_temp_file(const std::filesystem::path& folder);

class TempDir {
public:
    // Creates a new folder inside `parent` (which must exist).
    static Result<TempDir> create(const std::filesystem::path& parent);

    TempDir() = default;
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    void remove();
    std::filesystem::path path_;
};

}  // namespace fw::storage
