/*
 * Reads and writes the login session on disk, keeping the token sealed by UserSecret.
 * write_session_file seals the token, encodes the bytes as base64 and records the scheme;
 * read_session_file undoes this through open_token and also takes a token stored as plain text.
 */
#include "api/session_file.h"

#include "core/base64.h"
#include "storage/json_file.h"

namespace fw::api {

namespace {

// Each failure gives an empty token and not an error, so the user object stored beside it is still
// read. The scheme is compared first, so bytes sealed under another one are never handed to
// open().
std::string open_token(const json& stored, platform::UserSecret& secret) {
    if (!stored.is_object()) return {};
    auto scheme = stored.find("scheme");
    auto sealed = stored.find("sealed");
    if (scheme == stored.end() || sealed == stored.end() || !sealed->is_string() || *scheme != secret.scheme())
        return {};
    auto bytes = core::base64_decode(sealed->get_ref<const std::string&>());
    if (!bytes) return {};
    auto plain = secret.open(*bytes);
    return plain ? *plain : std::string();
}

}  // namespace

Result<SessionDocument> read_session_file(const std::filesystem::path& path, platform::UserSecret& secret) {
    json document = FW_TRY(storage::read_json_file(path, storage::kSessionFileLimit));
    SessionDocument session;
    if (auto token = document.find("token"); token != document.end()) {
        if (token->is_string()) {
            session.token = token->get<std::string>();
            // Empty text is no token and is not reported as one.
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
    // Sealing comes first: when it fails, the file on disk stays as it was.
    std::string sealed = FW_TRY(secret.seal(token));
    json document = {{"token", {{"scheme", secret.scheme()}, {"sealed", core::base64_encode(sealed)}}}, {"user", user}};
    return storage::write_json_file(path, document, storage::kSessionFileLimit);
}

Status clear_session_file(const std::filesystem::path& path) {
    return storage::write_json_file(path, json::object(), storage::kSessionFileLimit);
}

}  // namespace fw::api
