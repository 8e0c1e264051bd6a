#include "storage/temp_path.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fw::storage {

namespace fs = std::filesystem;

namespace {
constexpr int kAttempts = 64;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }
}  // namespace

std::string random_suffix(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const int initialised = sodium_init();  // idempotent; randombytes works either way
    (void)initialised;
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)]);
    return out;
}

Result<TempFile> create_temp_file(const fs::path& folder) {
    int last = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path candidate = folder / (std::string(kTempPrefix) + random_suffix());
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return TempFile{fd, std::move(candidate)};
        last = errno;
        if (last != EEXIST) break;
    }
    return error_from_message(errno_text(last));
}

Result<TempDir> TempDir::create(const fs::path& parent) {
    int last = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path candidate = parent / (std::string(kTempPrefix) + random_suffix());
        if (::mkdir(candidate.c_str(), 0700) == 0) return TempDir(std::move(candidate));
        last = errno;
        if (last != EEXIST) break;
    }
    return error_from_message(errno_text(last));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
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
