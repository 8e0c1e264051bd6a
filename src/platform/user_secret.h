// Protection of a small secret (the session token) for the current user, so
// that the file holding it is of no use to another user or machine. Windows
// uses the system's per-user data protection; Linux a secret box under a
// random per-user key kept outside the data directory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fw::platform {

class UserSecret {
public:
    virtual ~UserSecret() = default;
    // Names the protection scheme; stored beside the sealed bytes so that a
    // file sealed by another scheme is recognised and refused.
    virtual std::string scheme() const = 0;
    // Sealed bytes (binary) for the plain secret.
    virtual Result<std::string> seal(std::string_view plain) = 0;
    // The plain secret, or an error when the bytes were not sealed for this
    // user (or were changed).
    virtual Result<std::string> open(std::string_view sealed) = 0;
};

// The protection of this platform. key_file names the per-user key where the
// platform keeps one (empty: the platform's default place); Windows ignores it.
std::unique_ptr<UserSecret> make_user_secret(const std::filesystem::path& key_file = {});

}  // namespace fw::platform
