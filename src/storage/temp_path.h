// Temporary files and folders named ".tmp" followed by six random letters or
// digits, created next to what they stand in for so that a final rename
// stays on one file system. A TempDir removes itself and everything left in
// it when it goes out of scope.
#pragma once

#include <filesystem>
#include <string>

#include "core/posix_io.h"
#include "core/result.h"

namespace fw::storage {

// The names and the temporary file itself come from core/posix_io.
using core::create_temp_file;
using core::kTempPrefix;
using core::random_suffix;
using core::TempFile;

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
