#include "storage/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/posix_io.h"

namespace fw::storage {

namespace fs = std::filesystem;

namespace {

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
        return error_from_message(core::errno_text(err));
    }
    auto bytes = core::read_to_end(fd);
    ::close(fd);
    if (!bytes) return error_from_message(core::errno_text(bytes.error()));
    return std::move(*bytes);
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

Result<json> read_plain_json_file(const fs::path& path, std::size_t limit) {
    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from waiting for a
    // writer; what was opened is then checked, not the name.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) return json::object();
        if (err == ELOOP || err == ENXIO) return error_from_message(std::string(kNotPlainFile) + path.string());
        return error_from_message(core::errno_text(err));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int err = errno;
        ::close(fd);
        return error_from_message(core::errno_text(err));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return error_from_message(std::string(kNotPlainFile) + path.string());
    }
    auto bytes = core::read_to_end(fd, limit);
    ::close(fd);
    if (!bytes) {
        if (bytes.error() == EFBIG) return error_from_message(std::string(kFileTooLarge) + path.string());
        return error_from_message(core::errno_text(bytes.error()));
    }
    json value = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object())
        return error_from_message(std::string(kDamagedFile) + path.string());
    return value;
}

Status write_text_file_atomic(const fs::path& path, std::string_view text) {
    return core::write_file_atomic(path, text);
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
