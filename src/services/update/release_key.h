// The release signing key that installers must be signed with: the text of a
// minisign public key file in standard base64. The build embeds the project's
// release key; a build may replace it (CMake cache variable
// FW_RELEASE_PUBLIC_KEY), and tests install a key they generated themselves.
#pragma once

#include <optional>
#include <string>

namespace fw::services::update {

// The key text in use: the one set by set_release_public_key, else the
// embedded one.
std::string release_public_key();

// Replaces the embedded key for this process (tests; a nullopt restores it).
void set_release_public_key(std::optional<std::string> base64_key_file);

}  // namespace fw::services::update
