// The Linux protection of the session token: XSalsa20-Poly1305 (libsodium's
// crypto_secretbox) under a random 32-byte key of the current user.
#pragma once

#include <filesystem>

#include "platform/user_secret.h"

namespace fw::platform::linux_ {

// The key's default place: $FERNWICK_SESSION_KEY_FILE when set, else
// $XDG_CONFIG_HOME/fernwick/session.key, else ~/.config/fernwick/session.key.
std::filesystem::path default_key_file();

// Reads the key file, creating it (mode 0600, never over an existing file)
// on first use. Answers the 32 key bytes.
Result<std::string> load_or_create_key(const std::filesystem::path& key_file);

}  // namespace fw::platform::linux_
