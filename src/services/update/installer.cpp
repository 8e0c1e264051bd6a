/*
 * Decides whether installer bytes match a release and starts them. verify_installer_with_key
 * unwraps the key and signature texts, has minisign check the signature, and only then compares
 * the signed comment with the wanted version. launch_installer writes the bytes to a temporary
 * file and passes its path to a spawner. It verifies nothing itself, so a caller must have
 * verified the same bytes first.
 */
#include "services/update/installer.h"

#include "core/utf8.h"
#include "platform/installer_process.h"
#include "services/update/minisign.h"
#include "services/update/release_key.h"

namespace fw::services::update {

namespace {

// Needed because minisign::decode_base64 refuses a length that is not a multiple of 4, so one
// trailing newline would fail the whole text.
std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

Result<std::string> decode_text(std::string_view base64_text) {
    auto bytes = FW_TRY(minisign::decode_base64(trim(base64_text)));
    if (!core::is_valid_utf8(bytes)) return error_from_message("invalid UTF-8 text");
    return bytes;
}

}  // namespace

Status verify_installer_with_key(std::string_view key_text, std::string_view version, std::string_view installer,
                                 std::string_view signature_text) {
    // There are two layers of base64: decode_text removes the one around the whole file, and the
    // parser decodes the key line inside it.
    auto key = FW_TRY(minisign::parse_public_key(FW_TRY(decode_text(key_text))));
    auto signature = FW_TRY(minisign::parse_signature(FW_TRY(decode_text(signature_text))));
    auto comment = FW_TRY(minisign::verify(key, signature, installer));

    const std::string file_field = "file:FernWick_" + std::string(version) + "_x64-setup.exe";
    const std::string version_field = "version:" + std::string(version);
    bool file_matches = false;
    bool versions_match = true;
    std::size_t start = 0;
    // Compares whole tab-separated fields. For version 1.2.0, "file:FernWick_1.2.0_x64-setup.exe"
    // sets file_matches, while a "version:1.1.0" anywhere clears versions_match for good. A
    // comment without a version field still passes; one without the file field does not.
    while (true) {
        std::size_t tab = comment.find('\t', start);
        std::string_view field =
            std::string_view(comment).substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (field == file_field) file_matches = true;
        if (field.starts_with("version:") && field != version_field) versions_match = false;
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (!file_matches || !versions_match) return error_from_message(kSignatureVersionMismatch);
    return ok();
}

Status verify_installer(std::string_view version, std::string_view installer, std::string_view signature_text) {
    return verify_installer_with_key(release_public_key(), version, installer, signature_text);
}

std::vector<std::string> installer_arguments(const HandOver& hand_over) {
    std::vector<std::string> args{"/P", "/UPDATE", "/R", "/ARGS"};
    if (hand_over.from_autostart) args.push_back("--from-autostart");
    // Any other value, the empty one included, adds no "--api-env" at all.
    if (hand_over.api_env == "prod" || hand_over.api_env == "local") {
        args.push_back("--api-env");
        args.push_back(hand_over.api_env);
    }
    return args;
}

Status launch_installer(std::string_view installer, const HandOver& hand_over) {
    return launch_installer(installer, hand_over, platform::start_detached);
}

Status launch_installer(std::string_view installer, const HandOver& hand_over, const Spawner& spawn) {
    auto path = FW_TRY(platform::write_new_temp_file("FernWick-Setup-", ".exe", installer));
    if (auto started = spawn(path, installer_arguments(hand_over)); !started) {
        platform::remove_file_quietly(path);
        return started;
    }
    return ok();
}

}  // namespace fw::services::update
