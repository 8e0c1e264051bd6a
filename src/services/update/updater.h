// The update command's three actions: "check" asks the server's marketing
// data for the newest version and reads its release manifest latest.json;
// "download" rebuilds the installer from a delta patch when one applies to
// the running version (falling back to the full installer) and verifies its
// signature; "install" hands the verified installer over and ends the program.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "services/update/pending.h"

namespace fw::services::update {

inline constexpr std::uint64_t kMaxPatchSize = 0x10000000;      // 256 MiB
inline constexpr std::uint64_t kMaxInstallerSize = 0x10000000;  // 256 MiB
inline constexpr long kManifestTimeout = 15;
// latest.json names a version, two signatures and a patch: a few kilobytes.
inline constexpr std::size_t kMaxManifestBytes = 1u << 20;
inline constexpr long kPatchTimeout = 90;
inline constexpr long kInstallerTimeout = 300;

// What the actions need from the rest of the program.
struct UpdateEnvironment {
    std::string running_version;  // the application's version text
    // GET of an API path through the server request operation (envelope unwrapped)
    std::function<Result<json>(const std::string& path)> api_get;
    // the release folder URL of a version (ends with "/")
    std::function<Result<std::string>(const std::string& version)> channel_url;
    // the settings section "app" key "autoUpdate" (null when missing)
    std::function<Result<json>()> auto_update;
    // broadcasts one "update-progress" payload; failures are ignored
    std::function<void(const json& payload)> emit_progress;
    // the bytes of the running executable
    std::function<Result<std::string>()> read_running_executable;
    // checks an installer's signature for the version (verify_installer)
    std::function<Status(std::string_view version, std::string_view installer, std::string_view signature)> verify;
    // writes the installer out and starts it (launch_installer)
    std::function<Status(std::string_view installer)> launch;
    // asks the application to exit with code 0
    std::function<void()> request_exit;
    // the developer-facing error stream
    std::function<void(const std::string& line)> log_error;
};

inline constexpr const char* kInvalidAction = "无效的更新操作";
inline constexpr const char* kCheckAgain = "请重新检查更新";
inline constexpr const char* kDownloadFirst = "请先下载更新";
// A downloaded or rebuilt installer whose signature does not verify (the
// verifier's own text goes to the error stream).
inline constexpr const char* kSignatureRefused = "安装包签名校验失败";
// The server announced a version text that is no semantic version.
inline constexpr const char* kBadAnnouncedVersion = "服务器返回的版本号无效";

// The check result object ({update, supported, currentVersion, autoUpdate,
// and version, force, updateText when there is an update}).
Result<json> check_for_update(Pending& pending, const UpdateEnvironment& env);

// Null when a verified installer is ready in Pending.
Status download_update(Pending& pending, const UpdateEnvironment& env);

// Starts the downloaded installer and asks the application to exit.
Status install_update(Pending& pending, const UpdateEnvironment& env);

// "check", "download" or "install"; anything else fails with "无效的更新操作".
Result<json> run_update_action(std::string_view action, Pending& pending, const UpdateEnvironment& env);

// Resolves a relative file name against a URL the way a browser resolves it
// (the base's last path segment is replaced; query and fragment dropped).
std::string join_url(std::string_view base, std::string_view name);

// The running executable's bytes (at most 256 MiB), from the given path or
// the system's idea of the running program.
Result<std::string> read_running_executable(const std::string& path);
Result<std::string> read_running_executable();

}  // namespace fw::services::update
