#include "storage/json_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "storage/temp_path.h"

namespace fw::storage {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// The whole file, or nullopt-like "missing" signalled through `missing`.
Result<std::string> read_all(const fs::path& path, bool& missing) {
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) {
            missing = true;
            return std::string();
        }
        return error_from_message(errno_text(err));
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return error_from_message(errno_text(err));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

Status write_all(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return error_from_message(errno_text(errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return ok();
}

fs::path parent_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Best effort: make the rename itself durable.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<json> read_json_file(const fs::path& path) {
    bool missing = false;
    std::string bytes = FW_TRY(read_all(path, missing));
    if (missing) return json::object();
    json value = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object())
        return error_from_message(std::string(kDamagedFile) + path.string());
    return value;
}

Status write_text_file_atomic(const fs::path& path, std::string_view text) {
    const fs::path folder = parent_of(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return error_from_message(ec.message());

    TempFile temp = FW_TRY(create_temp_file(folder));
    auto fail = [&](std::string message) -> Status {
        if (temp.fd >= 0) ::close(temp.fd);
        ::unlink(temp.path.c_str());
        return error_from_message(message);
    };

    if (auto written = write_all(temp.fd, text); !written) return fail(written.error());
    if (::fsync(temp.fd) != 0) return fail(errno_text(errno));
    if (::close(temp.fd) != 0) {
        temp.fd = -1;
        return fail(errno_text(errno));
    }
    temp.fd = -1;
    if (::rename(temp.path.c_str(), path.c_str()) != 0)
        return fail(std::string(kPersistFailed) + errno_text(errno));
    sync_folder(folder);
    return ok();
}

Status write_json_file(const fs::path& path, const json& value) {
    std::string text;
    try {
        text = value.dump();
    } catch (const std::exception& e) {  // invalid UTF-8 in a string
        return error_from_message(e.what());
    }
    return write_text_file_atomic(path, text);
}

}  // namespace fw::storage
