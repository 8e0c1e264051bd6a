// The session file of an API environment: {"token", "user"} after a login,
// {} after a logout. The token is stored sealed for the current user as
// {"scheme": ..., "sealed": base64}; a plain text token (earlier versions,
// imported folders) is still read, and reported so it can be sealed at once.
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "platform/user_secret.h"

namespace fw::api {

struct SessionDocument {
    std::string token;         // empty: no usable token
    json user;                 // the stored account object, null when absent
    bool plain_token = false;  // the file held the token in the clear
};

// Missing file: an empty document. Damaged file: "配置文件损坏：" and the
// path. A sealed token that does not open reads as no token.
Result<SessionDocument> read_session_file(const std::filesystem::path& path, platform::UserSecret& secret);

// Writes {"token": sealed, "user": user} atomically.
Status write_session_file(const std::filesystem::path& path, const std::string& token, const json& user,
                          platform::UserSecret& secret);

// Writes {} atomically.
Status clear_session_file(const std::filesystem::path& path);

}  // namespace fw::api
