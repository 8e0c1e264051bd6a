#include "storage/json_file.h"

#include <fcntl.h>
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

Status write_text_file_atomic(const fs::path& path, std::string_view text) { return core::write_file_atomic(path, text); }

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
