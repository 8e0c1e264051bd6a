// The installer's signature check and the hand-over to it. Only an installer
// whose minisign signature verifies against the release key, and whose signed
// comment names this version's installer file, is ever started.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::services::update {

inline constexpr const char* kSignatureVersionMismatch = "安装包签名与目标版本不匹配";

// Verifies the installer against the key (base64 text of a minisign public
// key file) and the signature (base64 text of a minisign signature file), and
// binds the signed comment to the version: a field "file:FernWick_<version>_x64-setup.exe"
// must be present and every "version:" field must name the version.
Status verify_installer_with_key(std::string_view key_text, std::string_view version, std::string_view installer,
                                 std::string_view signature_text);

// The same against the release key in use (release_key.h).
Status verify_installer(std::string_view version, std::string_view installer, std::string_view signature_text);

// How the running process was started, as far as the installer carries it on.
struct HandOver {
    bool from_autostart = false;  // started with "--from-autostart"
    std::string api_env;          // the API environment in use: "prod" or "local"
};

// "/P" "/UPDATE" "/R" "/ARGS", then "--from-autostart" when started that way,
// then "--api-env" and the environment in use.
std::vector<std::string> installer_arguments(const HandOver& hand_over);

// Writes the installer to a new temporary file "FernWick-Setup-XXXXXX.exe"
// and starts it with installer_arguments; the program does not wait for it.
// The file is removed when the start fails and kept otherwise (the installer
// runs from it).
Status launch_installer(std::string_view installer, const HandOver& hand_over);

// Starts a program with arguments, detached (the shell's spawn_detached).
using Spawner = std::function<Status(const std::string& program, const std::vector<std::string>& args)>;

// The same, starting the installer through the given spawner.
Status launch_installer(std::string_view installer, const HandOver& hand_over, const Spawner& spawn);

}  // namespace fw::services::update
