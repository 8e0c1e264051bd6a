/*
 * Carries an update from check to installation through one CheckedUpdate record kept in Pending.
 * The check stores the manifest URL, version, signature and delta details; the download takes the
 * record, adds the installer bytes and puts it back; the install takes it again and launches those
 * bytes. Both download paths end in verify, so a package enters the record only after its
 * signature was accepted. Manifest, patch and installer are fetched here, while the API, settings,
 * verifier, launch and exit are reached through UpdateEnvironment.
 */
#include "services/update/updater.h"

#include <fstream>
#include <iostream>

#include "core/bounded_json.h"
#include "platform/executable_path.h"
#include "services/update/delta.h"
#include "services/update/digest.h"
#include "services/update/http_fetch.h"
#include "services/update/installer.h"

namespace fw::services::update {

namespace {

constexpr const char* kMarketingPath = "/desktop-marketing/active?productCode=fernWick&edition=all&appVersion=";

void emit(const UpdateEnvironment& env, const json& payload) {
    if (env.emit_progress) env.emit_progress(payload);
}

void log_line(const UpdateEnvironment& env, const std::string& line) {
    if (env.log_error)
        env.log_error(line);
    else
        std::cerr << line << std::endl;
}

// The verifier's own texts (base64, key ids, algorithms) are for the log;
// the user learns that the signature did not hold, or that it was made for
// another version.
Status verify(const UpdateEnvironment& env, std::string_view version, std::string_view installer,
              std::string_view signature) {
    // Without a verifier the installer is refused, not let through.
    if (!env.verify) return error_from_message("安装包签名校验不可用");
    Status checked = env.verify(version, installer, signature);
    // The version mismatch is recognised by its exact text, so the verifier has to return that
    // constant unchanged for the user to see it.
    if (checked || checked.error() == kSignatureVersionMismatch) return checked;
    log_line(env, std::string(kSignatureRefused) + "：" + checked.error());
    return error_from_message(kSignatureRefused);
}

// Why latest.json could not be read, in the user's words; the parser's own
// text goes to the log.
std::string manifest_problem(core::JsonProblem problem) {
    switch (problem) {
        case core::JsonProblem::TooDeep: return "内容嵌套过深";
        case core::JsonProblem::TooLarge: return "内容过大";
        case core::JsonProblem::NotJson: break;
    }
    return "内容无法解析";
}

// The member, or null when the value is no object or lacks it.
const json& member(const json& object, const char* key) {
    // Static, because a reference to it is returned. A reference to a member that was found lives
    // only as long as the object passed in.
    static const json null_value;
    if (!object.is_object()) return null_value;
    auto it = object.find(key);
    return it != object.end() ? *it : null_value;
}

// A value of another type reads as empty text, just like a missing one, so a missing digest fails
// the comparisons below.
std::string string_member(const json& object, const char* key) {
    const json& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The delta path: rebuild the installer from the running executable.
Result<std::string> download_delta(const CheckedUpdate& record, const UpdateEnvironment& env) {
    const json& delta = record.delta;
    const json& size_value = member(delta, "size");
    // Zero also stands for a missing, negative or non-integer size, so the single range check
    // below refuses them all.
    std::uint64_t size = 0;
    if (size_value.is_number_unsigned())
        size = size_value.get<std::uint64_t>();
    else if (size_value.is_number_integer() && size_value.get<std::int64_t>() > 0)
        size = static_cast<std::uint64_t>(size_value.get<std::int64_t>());
    if (size < 1 || size > kMaxPatchSize) return error_from_message("补丁大小无效");
    // Checked before the fetch, so a delta that could not be verified in the end costs no
    // download.
    if (!member(delta, "signature").is_string()) return error_from_message("缺少还原包签名");
    const std::string version = record.version.text();
    const std::string url =
        join_url(record.manifest_url, "FernWick-" + env.running_version + "-to-" + version + ".patch");

    if (!env.read_running_executable) return error_from_message("无法读取本机版本文件");
    const std::string base = FW_TRY(env.read_running_executable());
    // A patch fits only the exact bytes it was made from. A differing executable is found here,
    // before the patch is fetched.
    if (sha256_hex(base) != string_member(delta, "baseSha256")) return error_from_message("本机版本文件与补丁基准不同");

    std::string patch;
    patch.reserve(size);
    FW_TRY_VOID(timed_client(kPatchTimeout).get_streamed(url, [&](std::string_view chunk, const FetchInfo&) -> Status {
        // Stops the transfer as soon as it exceeds the announced size, which bounds the memory
        // used. It also keeps the percentage at 100 or below, and since size is at least 1 the
        // division is defined: 50 of 200 bytes gives 25.
        if (patch.size() + chunk.size() > size) return error_from_message("补丁超出预期大小");
        patch.append(chunk);
        emit(env, json{{"status", "downloading"},
                       {"delta", true},
                       {"received", patch.size()},
                       {"total", size},
                       {"percent", patch.size() * 100 / size}});
        return ok();
    }));
    // The stream check catches only excess bytes; a patch that ended early is caught here.
    if (patch.size() != size || sha256_hex(patch) != string_member(delta, "sha256"))
        return error_from_message("补丁校验失败");

    emit(env, json{{"status", "restoring"}});
    std::string rebuilt = FW_TRY(apply_delta(base, patch));
    // The signature covers the rebuilt installer, not the patch. It is the delta's own signature,
    // separate from the one used for the full installer.
    FW_TRY_VOID(verify(env, version, rebuilt, string_member(delta, "signature")));
    return rebuilt;
}

// The full path: the whole installer.
Result<std::string> download_full(const CheckedUpdate& record, const UpdateEnvironment& env) {
    const std::string version = record.version.text();
    const std::string url = join_url(record.manifest_url, "FernWick-Setup-" + version + ".exe");
    std::string installer;
    bool reserved = false;
    FW_TRY_VOID(
        timed_client(kInstallerTimeout).get_streamed(url, [&](std::string_view chunk, const FetchInfo& info) -> Status {
            // The limit counts the bytes received, because the declared length may be missing or
            // wrong.
            if (installer.size() + chunk.size() > kMaxInstallerSize) return error_from_message("安装包过大");
            // The declared length arrives with the first chunk, so space is reserved once, there.
            // It is only a hint: a length above the limit reserves nothing.
            if (!reserved) {
                reserved = true;
                if (info.content_length && *info.content_length <= kMaxInstallerSize)
                    installer.reserve(*info.content_length);
            }
            installer.append(chunk);
            // Without a declared length, total and percent go out as null. A declared length of
            // zero keeps percent null and avoids a division by zero.
            json total = nullptr, percent = nullptr;
            if (info.content_length) {
                total = *info.content_length;
                if (*info.content_length > 0) percent = installer.size() * 100 / *info.content_length;
            }
            emit(
                env,
                json{
                    {"status", "downloading"}, {"received", installer.size()}, {"total", total}, {"percent", percent}});
            return ok();
        }));
    FW_TRY_VOID(verify(env, version, installer, record.signature));
    return installer;
}

}  // namespace

std::string join_url(std::string_view base, std::string_view name) {
    std::string_view head = base.substr(0, base.find_first_of("?#"));
    auto scheme_end = head.find("://");
    // The search starts behind "://" so that its slashes do not count as the path. A base of only
    // scheme and host has no path slash and gets one added; otherwise the name would replace the
    // host.
    std::size_t path_start = scheme_end == std::string_view::npos ? 0 : head.find('/', scheme_end + 3);
    if (path_start == std::string_view::npos) return std::string(head) + "/" + std::string(name);
    std::size_t slash = head.rfind('/');
    // For a base without any slash, rfind gives npos and npos + 1 wraps to 0, so the name alone is
    // returned.
    return std::string(head.substr(0, slash + 1)) + std::string(name);
}

Result<std::string> read_running_executable() {
    return read_running_executable(FW_TRY(platform::running_executable_path()));
}

Result<std::string> read_running_executable(const std::string& path) {
    // Opened at the end so that tellg gives the size. A failed tellg gives -1, which becomes a
    // huge unsigned number and is refused by the limit below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return error_from_message("无法读取本机版本文件：" + path);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (size > kMaxInstallerSize) return error_from_message("本机版本文件过大");
    std::string bytes(size, '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return error_from_message("无法读取本机版本文件：" + path);
    return bytes;
}

Result<json> check_for_update(Pending& pending, const UpdateEnvironment& env) {
    // Taken before the requests, so the record carries the number of the check it belongs to even
    // if another check begins meanwhile.
    const std::uint64_t generation = pending.begin_check();
    json result = {{"update", false},
                   {"supported", true},
                   {"currentVersion", env.running_version},
                   {"autoUpdate", FW_TRY(env.auto_update())}};

    const json answer = FW_TRY(env.api_get(kMarketingPath + env.running_version));
    json announced = member(answer, "version_update");
    // The announcement may be wrapped in a "payload" member. The explicit json copy is needed
    // because member returns a reference into the very object being assigned.
    if (announced.is_object() && announced.contains("payload")) announced = json(member(announced, "payload"));
    const std::string announced_text = string_member(announced, "version");
    // A missing, empty or non-text version means that there is no update; it is not an error.
    if (announced_text.empty()) return result;

    auto parsed_target = parse_semver(announced_text);
    if (!parsed_target) {
        log_line(env, std::string(kBadAnnouncedVersion) + "：" + parsed_target.error());
        return error_from_message(kBadAnnouncedVersion);
    }
    const SemVer target = *parsed_target;
    const SemVer running = FW_TRY(parse_semver(env.running_version));
    // Build metadata does not count here: "1.2.0+5" announced to a running "1.2.0" is no update.
    if (compare(target, running) <= 0) return result;

    const std::string manifest_url = join_url(FW_TRY(env.channel_url(target.text())), "latest.json");
    const std::string body = FW_TRY(timed_client(kManifestTimeout).get(manifest_url, kMaxManifestBytes));
    std::string reason;
    auto parsed = core::parse_json_bounded(body, core::JsonBounds{}, &reason);
    if (!parsed) {
        if (!reason.empty()) log_line(env, manifest_url + " 不是有效的更新清单：" + reason);
        return error_from_message(manifest_url + " 不是有效的更新清单：" + manifest_problem(parsed.error()));
    }
    json manifest = std::move(*parsed);
    // The texts must match exactly, build metadata included, so a manifest left over from another
    // release is refused before anything is stored.
    if (!member(manifest, "version").is_string() || string_member(manifest, "version") != target.text())
        return error_from_message(manifest_url + " 缺少 version 或与后台版本不一致");

    // The platform entry is consulted only when the top-level signature is not text. An empty
    // top-level text does not fall through to it and is refused below.
    std::string signature = member(manifest, "signature").is_string()
                                ? string_member(manifest, "signature")
                                : string_member(member(member(manifest, "platforms"), "windows-x86_64"), "signature");
    if (signature.empty()) return error_from_message(manifest_url + " 缺少安装包签名");

    CheckedUpdate record;
    record.manifest_url = manifest_url;
    record.version = target;
    record.announced = announced_text;
    record.signature = signature;
    // Null when the manifest offers no delta; the download then finds no "from" text and fetches
    // the full installer.
    record.delta = member(manifest, "delta");
    record.generation = generation;
    pending.store(std::move(record));

    result["autoUpdate"] = FW_TRY(env.auto_update());
    result["update"] = true;
    result["version"] = announced_text;
    // Only a JSON true forces the update; a missing member, the number 1 or the text "true" gives
    // false.
    result["force"] = member(announced, "force") == json(true);
    result["updateText"] = member(announced, "updateText");
    return result;
}

Status download_update(Pending& pending, const UpdateEnvironment& env) {
    auto taken = pending.take();
    if (!taken) return error_from_message(kCheckAgain);
    CheckedUpdate record = std::move(*taken);
    // Drops the package of an earlier download, so that a failure below cannot leave it ready to
    // install.
    record.package.reset();

    std::optional<std::string> installer;
    // A reference into record, so record must not be moved away before the last use of delta.
    const json& delta = record.delta;
    if (member(delta, "from").is_string() && string_member(delta, "from") == env.running_version) {
        auto rebuilt = download_delta(record, env);
        if (rebuilt) {
            installer = std::move(*rebuilt);
        } else {
            // No delta failure is final: whatever the reason, it is logged, the page is told, and
            // the full installer is tried.
            log_line(env, "增量更新不可用，切换完整安装包：" + rebuilt.error());
            emit(env, json{{"status", "fallback"}});
        }
    }
    Status outcome = ok();
    if (!installer) {
        auto full = download_full(record, env);
        if (full)
            installer = std::move(*full);
        else
            outcome = std::unexpected(full.error());
    }
    if (installer) record.package = std::move(*installer);
    // The record goes back after a failure too, without a package. A retry then needs no new
    // check, and an install is told to download first.
    pending.put_back(std::move(record));
    return outcome;
}

Status install_update(Pending& pending, const UpdateEnvironment& env) {
    auto taken = pending.take();
    if (!taken || !taken->package) return error_from_message(kDownloadFirst);
    CheckedUpdate record = std::move(*taken);
    Status launched = env.launch ? env.launch(*record.package) : error_from_message("无法启动安装包");
    if (!launched) {
        // After a failed launch the package is dropped but the record kept, so the next attempt
        // starts with a download, not a check.
        record.package.reset();
        pending.put_back(std::move(record));
        return launched;
    }
    // Reached only once the installer has started; a failed launch leaves the program running.
    if (env.request_exit) env.request_exit();
    return ok();
}

Result<json> run_update_action(std::string_view action, Pending& pending, const UpdateEnvironment& env) {
    if (action == "check") return check_for_update(pending, env);
    if (action == "download") {
        FW_TRY_VOID(download_update(pending, env));
        return json();
    }
    if (action == "install") {
        FW_TRY_VOID(install_update(pending, env));
        return json();
    }
    return error_from_message(kInvalidAction);
}

}  // namespace fw::services::update
