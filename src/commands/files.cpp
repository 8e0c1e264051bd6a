/*
 * Opens web links and data-directory folders through the shell, and moves JSON between files the
 * user picks and the calling page. `files` checks the window and the shell first, then picks a
 * branch by action name; the helpers rely on that and use `ctx.shell` unchecked. Links must pass
 * parse_web_url and folders contained_folder before the shell gets them. A cancelled dialog is an
 * ordinary answer, null for an import and {canceled: true} for an export.
 */
#include "commands/files.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "app/command_bodies.h"
#include "core/posix_io.h"
#include "core/utf8.h"
#include "shell/shell.h"
#include "storage/bounded_read.h"
#include "storage/json_file.h"
#include "storage/storage.h"

namespace fw::commands {

namespace fs = std::filesystem;

namespace {

using core::errno_text;

// Bytes go in as unsigned char because std::tolower is undefined for negative values, which bytes
// above 0x7F are where char is signed.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The scheme a URL text starts with ("" when it has none): an ASCII letter,
// then letters, digits, '+', '-' or '.', up to the first ':'.
std::string_view leading_scheme(std::string_view text) {
    // A host with a port but no scheme also reads as one: "localhost:80" gives "localhost", which
    // parse_web_url then refuses.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    for (std::size_t i = 1; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return text.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// curl allocates the returned string, so it is copied and freed here. An absent part and a failed
// query both give "", which parse_web_url treats as a failure.
std::string curl_part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

Result<std::shared_ptr<storage::Storage>> storage_of(const CommandContext& ctx) {
    auto store = ctx.get<storage::Storage>();
    if (!store) return error_from_message("配置存储尚未就绪");
    return store;
}

shell::FileDialogOptions json_dialog(const CommandContext& ctx, std::string file_name = {}) {
    shell::FileDialogOptions options;
    options.filters = {shell::FileFilter{"JSON", {"json"}}};
    options.file_name = std::move(file_name);
    options.parent_label = ctx.label;
    return options;
}

// Opens the canonical path that passed the check, not the one handed in, so both steps concern the
// same folder.
CommandResult open_folder(const CommandContext& ctx, const fs::path& data_dir, const fs::path& path) {
    fs::path folder = FW_TRY(contained_folder(data_dir, path));
    FW_TRY_VOID(ctx.shell->open_path(folder));
    return json();
}

// Nothing is written until a target is chosen and its name ends in .json; another extension is
// refused, not corrected.
CommandResult export_json(const CommandContext& ctx, const char* file_name, const std::optional<json>& data) {
    auto chosen = FW_TRY(ctx.shell->pick_save_file(json_dialog(ctx, file_name)));
    if (!chosen) return json{{"canceled", true}};
    if (!has_json_extension(*chosen)) return error_from_message(kNotJsonTarget);
    FW_TRY_VOID(core::write_user_file_atomic(*chosen, export_text(data)));
    return json{{"canceled", false}, {"filePath", chosen->string()}};
}

}  // namespace

Result<std::string> parse_web_url(std::string_view text) {
    // Surrounding blanks and control characters are not part of a link.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    // Tested before curl sees the text, so "mailto:a@b" gets the unsupported-link message whatever
    // the parser would say. Text without a scheme goes on to curl, which has no default scheme to
    // add and fails it.
    if (std::string_view scheme = leading_scheme(text); !scheme.empty()) {
        std::string lower = ascii_lower(scheme);
        if (lower != "http" && lower != "https") return error_from_message(kUnsupportedLink);
    }
    std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
    if (!url) return error_from_message(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
    const std::string input(text);
    // CURLU_NON_SUPPORT_SCHEME stops curl from refusing schemes its build lacks; the comparison
    // below decides instead.
    if (CURLUcode rc =
            curl_url_set(url.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
        rc != CURLUE_OK)
        return error_from_message(curl_url_strerror(rc));
    const std::string scheme = curl_part(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") return error_from_message(kUnsupportedLink);
    const std::string host = curl_part(url.get(), CURLUPART_HOST);
    if (host.empty()) return error_from_message(curl_url_strerror(CURLUE_NO_HOST));
    curl_url_set(url.get(), CURLUPART_HOST, ascii_lower(host).c_str(), 0);
    std::string normalised = curl_part(url.get(), CURLUPART_URL);
    if (normalised.empty()) return error_from_message(curl_url_strerror(CURLUE_MALFORMED_INPUT));
    return normalised;
}

Result<fs::path> contained_folder(const fs::path& data_dir, const fs::path& path) {
    std::error_code ec;
    // Resolves links and ".." and needs an existing path, so a folder is judged by where it really
    // lies. The root gets the same treatment below; otherwise a data directory reached through a
    // link would never match.
    fs::path folder = fs::canonical(path, ec);
    if (ec) return error_from_message(ec.message());
    if (!fs::is_directory(folder, ec)) return error_from_message(kOutsideDataDir);
    fs::path root = fs::canonical(data_dir, ec);
    if (ec) return error_from_message(ec.message());
    // Whole components: D/abc is inside D, D-other is not.
    auto [root_end, folder_at] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    (void)folder_at;
    // The folder is inside only if every root component was matched. Root /d/app against /d stops
    // with "app" left over and is refused; /d/app itself and /d/app/x use up the root and pass.
    if (root_end != root.end()) return error_from_message(kOutsideDataDir);
    return folder;
}

Result<std::string> read_import_file(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return error_from_message(errno_text(errno));
    // Exactly 24 MiB still passes. The size is consulted for regular files only, as st_size says
    // nothing useful about a pipe or device.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kImportLimit)
        return error_from_message(kImportTooLarge);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error_from_message(errno_text(errno));
    auto read = storage::read_all_bounded(fd, kImportLimit);  // also bounds what is not a plain file
    ::close(fd);
    if (!read)
        return error_from_message(read.error() == EFBIG ? std::string(kImportTooLarge) : errno_text(read.error()));
    std::string bytes = std::move(*read);
    // The text becomes a JSON string in `files`, and nlohmann's dump throws on invalid UTF-8 by
    // default.
    if (!core::is_valid_utf8(bytes)) return error_from_message(kNotUtf8);
    return bytes;
}

// "Cat.JSON" passes and "cat.json.txt" does not; a file named just ".json" has no extension for
// std::filesystem and is refused.
bool has_json_extension(const fs::path& path) { return ascii_lower(path.extension().string()) == ".json"; }

std::string export_text(const std::optional<json>& data) { return data ? data->dump(2) : std::string("null"); }

CommandResult files(const CommandContext& ctx, const std::string& action, const std::optional<json>& data) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    if (!ctx.shell) return error_from_message("shell unavailable");
    // Data that is not a string counts as empty text, which the `url` action then refuses.
    const std::string text = data && data->is_string() ? data->get<std::string>() : std::string();

    if (action == "url") {
        std::string url = FW_TRY(parse_web_url(text));
        FW_TRY_VOID(ctx.shell->open_url(url));
        return json();
    }
    if (action == "root" || action == "products" || action == "folder") {
        auto store = FW_TRY(storage_of(ctx));
        fs::path target = text;
        // The two fixed folders are created first because contained_folder fails on a missing
        // path; a folder named in `data` is never created. The products folder is checked too, so
        // a link there leading outside the data directory is refused.
        if (action != "folder") {
            target = action == "root" ? store->data_dir() : store->products_dir();
            std::error_code ec;
            fs::create_directories(target, ec);
            if (ec) return error_from_message(ec.message());
        }
        return open_folder(ctx, store->data_dir(), target);
    }
    if (action == "importCat") {
        auto chosen = FW_TRY(ctx.shell->pick_file(json_dialog(ctx)));
        if (!chosen) return json();
        return json(FW_TRY(read_import_file(*chosen)));
    }
    if (action == "exportCat") return export_json(ctx, kCatExportName, data);
    if (action == "exportWidget") return export_json(ctx, kWidgetExportName, data);
    return error_from_message(kUnknownFileAction);
}

}  // namespace fw::commands
