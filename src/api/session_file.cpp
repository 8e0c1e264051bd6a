#include "api/session_file.h"

#include "storage/json_file.h"

#include <sodium.h>

#include <cstring>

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

Result<SessionDocument> read_session_file(const std::filesystem::path& path, platform::UserSecret& secret) {
    json document = FW_TRY(storage::read_json_file(path));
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
    return storage::write_json_file(path, document);
}

Status clear_session_file(const std::filesystem::path& path) { return storage::write_json_file(path, json::object()); }

}  // namespace fw::api
