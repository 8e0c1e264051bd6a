/*
 * Creates uniquely named scratch folders and removes them with their contents. A non-empty path
 * means ownership; moves clear the source, so one object alone does the removal.
 */
#include "storage/temp_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fw::storage {

namespace fs = std::filesystem;

namespace {
constexpr int kAttempts = 64;
}  // namespace

Result<TempDir> TempDir::create(const fs::path& parent) {
    int last = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path candidate = parent / (std::string(kTempPrefix) + random_suffix());
        if (::mkdir(candidate.c_str(), 0700) == 0) return TempDir(std::move(candidate));
        last = errno;
        // Only a name collision is worth another draw; a missing parent, for example, would fail
        // every time.
        if (last != EEXIST) break;
    }
    return error_from_message(core::errno_text(last));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        // Without this, the folder already held would lose its owner and stay on disk.
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
}

}  // namespace fw::storage
