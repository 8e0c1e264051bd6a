#include "api/session_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fw::api {

namespace {

std::string to_base64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> from_base64(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string open_token(const json& stored, platform::UserSecret& secret) {
    if (!stored.is_object()) return {};
    auto scheme = stored.find("scheme");
    auto sealed = stored.find("sealed");
    if (scheme == stored.end() || sealed == stored.end() || !sealed->is_string() || *scheme != secret.scheme())
        return {};
    auto bytes = from_base64(sealed->get_ref<const std::string&>());
    if (!bytes) return {};
    auto plain = secret.open(*bytes);
    return plain ? *plain : std::string();
}

}  // namespace

Result<json> read_json_object(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        bool present = std::filesystem::exists(path, ec);
        if (ec) return error_from_message(ec.message());
        if (!present) return json::object();
        return error_from_message(std::strerror(errno));
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return error_from_message(std::strerror(errno));
    json value = json::parse(bytes.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return error_from_message("配置文件损坏：" + path.string());
    return value;
}

Status write_json_atomically(const std::filesystem::path& path, const json& value) {
    std::error_code ec;
    std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return error_from_message(ec.message());
    }
    std::string temp = (folder / ".tmpXXXXXX").string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return error_from_message(std::strerror(errno));
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bool written = done == text.size() && ::fsync(fd) == 0;
    int write_errno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return error_from_message(std::strerror(write_errno));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return error_from_message("failed to persist temporary file: " + reason);
    }
    return fw::ok();
}

Result<SessionDocument> read_session_file(const std::filesystem::path& path, platform::UserSecret& secret) {
    json document = FW_TRY(read_json_object(path));
    SessionDocument session;
    if (auto token = document.find("token"); token != document.end()) {
        if (token->is_string()) {
            session.token = token->get<std::string>();
            session.plain_token = !session.token.empty();
        } else {
            session.token = open_token(*token, secret);
        }
    }
    if (auto user = document.find("user"); user != document.end()) session.user = *user;
    return session;
}

Status write_session_file(const std::filesystem::path& path, const std::string& token, const json& user,
                          platform::UserSecret& secret) {
    std::string sealed = FW_TRY(secret.seal(token));
    json document = {{"token", {{"scheme", secret.scheme()}, {"sealed", to_base64(sealed)}}}, {"user", user}};
    return write_json_atomically(path, document);
}

Status clear_session_file(const std::filesystem::path& path) { return write_json_atomically(path, json::object()); }

}  // namespace fw::api
