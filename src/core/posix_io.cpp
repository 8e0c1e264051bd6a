/*
 * Wraps descriptor calls and builds the atomic file replacement on them. A replacement keeps a
 * fixed order: create the temporary file, write, fsync, close, give the old content a second name
 * if wanted, rename, flush the folder, and hand the second name to the background release. The two
 * public writers differ only in the mode and in that second name. Low-level helpers report errno
 * values, which become text one level up.
 */
#include "core/posix_io.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/file_release.h"

namespace fw::core {

namespace fs = std::filesystem;

namespace {

constexpr int kTempAttempts = 64;

// A bare name such as "a.txt" has an empty parent, which open would refuse; "." stands for the
// same folder.
fs::path parent_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// A second name for the content of `path` beside it, so that a rename over
// `path` does not free that content itself; empty when there is no file or
// no second name can be made (a file system without hard links, a folder).
fs::path keep_old_content(const fs::path& path, const fs::path& folder) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        fs::path candidate = folder / (std::string(kReleasePrefix) + random_suffix());
        if (::link(path.c_str(), candidate.c_str()) == 0) return candidate;
        // Only a name collision is worth another random name; on other errors the caller goes on
        // without a second name.
        if (errno != EEXIST) break;
    }
    return {};
}

// Best effort: make the rename itself durable.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

ssize_t read_some(int fd, void* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t write_some(int fd, const void* bytes, std::size_t size) {
    for (;;) {
        ssize_t n = ::write(fd, bytes, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int poll_some(pollfd* fds, nfds_t count, int timeout_ms) {
    for (;;) {
        int n = ::poll(fds, count, timeout_ms);
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::expected<std::string, int> read_to_end(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read_some(fd, buffer, sizeof buffer);
        if (n < 0) return std::unexpected(errno);
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after the append, so exactly `limit` bytes still pass, and the string may exceed
        // the limit by up to one buffer before the read stops.
        if (bytes.size() > limit) return std::unexpected(EFBIG);
    }
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write_some(fd, p, left);
        if (n < 0) return std::unexpected(errno);
        // A write that returns zero sets no errno and could otherwise repeat forever, so it gets a
        // value of its own.
        if (n == 0) return std::unexpected(ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

std::string random_suffix(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const int initialised = sodium_init();  // idempotent; randombytes works either way
    (void)initialised;
    std::string out;
    out.reserve(length);
    // The array size includes the closing NUL; taking one off leaves indexes 0 to 61 for the 62
    // letters and digits.
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)]);
    return out;
}

Result<TempFile> create_temp_file(const fs::path& folder, unsigned mode) {
    int last = EEXIST;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        fs::path candidate = folder / (std::string(kTempPrefix) + random_suffix());
        // O_EXCL makes the call fail with EEXIST on a taken name, even a symbolic link, so an
        // existing file is never opened or cut short.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) return TempFile{fd, std::move(candidate)};
        last = errno;
        if (last != EEXIST) break;
    }
    return error_from_message(errno_text(last));
}

namespace {

// write_file_atomic with the new file's mode, and whether the replaced
// content is released in the background.
Status replace_file(const fs::path& path, std::string_view bytes, unsigned mode, bool release_old) {
    const fs::path folder = parent_of(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return error_from_message(ec.message());

    TempFile temp = FW_TRY(create_temp_file(folder, mode));
    // The errno text is built as the argument, before the close and unlink in here can change
    // errno.
    auto fail = [&](std::string message) -> Status {
        if (temp.fd >= 0) ::close(temp.fd);
        ::unlink(temp.path.c_str());
        return error_from_message(message);
    };

    if (auto written = write_all(temp.fd, bytes); !written) return fail(errno_text(written.error()));
    if (::fsync(temp.fd) != 0) return fail(errno_text(errno));
    if (::close(temp.fd) != 0) {
        // On Linux the descriptor is gone even after a failed close; a second close in `fail`
        // could hit another thread's file with the same number.
        temp.fd = -1;
        return fail(errno_text(errno));
    }
    temp.fd = -1;
    // Has to come before the rename: afterwards `path` leads to the new content.
    fs::path old = release_old ? keep_old_content(path, folder) : fs::path();
    if (::rename(temp.path.c_str(), path.c_str()) != 0) {
        // Saved because the unlink below may overwrite errno.
        const int err = errno;
        if (!old.empty()) ::unlink(old.c_str());
        return fail(std::string(kPersistFailed) + errno_text(err));
    }
    sync_folder(folder);
    // The new content is in place: the old one's last name goes in the background.
    if (!old.empty()) release_later(std::move(old));
    return ok();
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes) { return replace_file(path, bytes, 0600, true); }

Status write_user_file_atomic(const fs::path& path, std::string_view bytes) {
    return replace_file(path, bytes, 0666, false);
}

}  // namespace fw::core
