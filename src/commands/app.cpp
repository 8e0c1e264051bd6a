/*
 * Answers the page's commands for settings, quitting, autostart, reports and the state snapshot,
 * and holds the file work behind them. The commands other than report go through
 * ensure_main_window before they do anything. A settings call goes either to a whole JSON file or
 * to a section of the storage document, depending on the section name. Reports are cut, escaped to
 * one line and appended to a log that callers on all threads share, so report_mutex guards its
 * rotation and writing.
 */
#include "commands/app.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <system_error>

#include "api/client.h"
#include "app/autostart.h"
#include "app/command_bodies.h"
#include "core/posix_io.h"
#include "commands/cursor.h"
#include "shell/shell.h"
#include "storage/json_file.h"
#include "storage/storage.h"

namespace fw::commands {

namespace fs = std::filesystem;

namespace {

Result<std::shared_ptr<storage::Storage>> storage_of(const CommandContext& ctx) {
    auto store = ctx.get<storage::Storage>();
    if (!store) return error_from_message(kStorageMissing);
    return store;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
std::size_t sequence_length(unsigned char lead) {
    // The lead byte alone decides: 0x41 gives 1 and 0xE4 gives 3. The continuation bytes 0x80 to
    // 0xBF fall under the first test, so a caller moves forward on malformed text too.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

std::string code_point_escape(std::uint32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%04X}", cp);
    return buffer;
}

std::mutex report_mutex;  // rotation and append of the log, between callers of any thread

}  // namespace

bool is_whole_file_section(std::string_view section) { return section == "skin" || section == "stats"; }

fs::path whole_file_section_path(const fs::path& data_dir, std::string_view section) {
    return data_dir / "config" / ("vossel-" + std::string(section) + ".json");
}

namespace {

std::size_t whole_file_limit(std::string_view section) {
    return section == "skin" ? storage::kSkinFileLimit : storage::kStatsFileLimit;
}

}  // namespace

Result<json> read_whole_file_section(const fs::path& data_dir, std::string_view section) {
    const fs::path path = whole_file_section_path(data_dir, section);
    if (section == "stats") {
        std::error_code ec;
        bool found = fs::exists(path, ec);
        // A failed lookup is an error rather than "not found"; otherwise old statistics could be
        // answered while the newer file exists but cannot be examined.
        if (ec) return error_from_message(ec.message());
        if (!found) return storage::read_json_file(data_dir / "config" / "input-stats.json", storage::kStatsFileLimit);
    }
    return storage::read_json_file(path, whole_file_limit(section));
}

Status write_whole_file_section(const fs::path& data_dir, std::string_view section, const json& patch) {
    // The patch becomes the whole content of the file and nothing is merged, so keys it leaves out
    // are gone afterwards.
    if (!patch.is_object()) return error_from_message(kBadWholeFilePatch);
    return storage::write_json_file(whole_file_section_path(data_dir, section), patch, whole_file_limit(section));
}

fs::path report_log_path(const fs::path& data_dir) { return data_dir / "logs" / "vossel-preview.log"; }

std::string cut_to_chars(std::string_view text, std::size_t max_chars) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < max_chars; ++count)
        at += sequence_length(static_cast<unsigned char>(text[at]));
    // A sequence cut short at the end of the text can carry `at` past the size, hence the clamp.
    // With "a中b" and a limit of 2, `at` goes 1, then 4, and "a中" is returned.
    return std::string(text.substr(0, std::min(at, text.size())));
}

std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += code_point_escape(c);
            // U+0085 is the byte pair C2 85 in UTF-8, and U+2028 and U+2029 are E2 80 A8 and E2 80
            // A9. The length tests come first so that a lead byte at the end of the text reads
            // nothing beyond it and is copied as it is.
            ++i;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            out += code_point_escape(0x85);
            i += 2;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += code_point_escape(static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
            i += 3;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

void append_report(const fs::path& data_dir, std::string_view label, std::string_view message) {
    const fs::path path = report_log_path(data_dir);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);  // an error shows when opening

    std::string line;
    line.reserve(label.size() + message.size() + 8);
    // The message is cut before it is escaped, so the limit counts its own characters and no
    // escape is split; the written line can be longer than the limit.
    line.append(one_line(label)).append(": ").append(one_line(cut_to_chars(message, kReportMaxChars))).push_back('\n');

    // Held from the size check to the write. Two threads that both saw a full log would otherwise
    // rotate twice, and the second rename would replace the full old log with the fresh one.
    std::lock_guard lock(report_mutex);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) >= kReportLogLimit) {
        fs::path previous = path;
        previous += ".1";
        ::rename(path.c_str(), previous.c_str());  // on failure keep appending to the current log
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per line: with O_APPEND a line is never interleaved with another's.
    (void)core::write_all(fd, line);  // a log line that cannot be written is dropped
    ::close(fd);
}

// --- the bodies ---------------------------------------------------------------

CommandResult settings(const CommandContext& ctx, const std::string& section, const std::optional<json>& patch) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto store = FW_TRY(storage_of(ctx));
    // A JSON null counts as no patch, so it reads the section.
    const bool has_patch = patch && !patch->is_null();
    if (is_whole_file_section(section)) {
        if (!has_patch) return read_whole_file_section(store->data_dir(), section);
        FW_TRY_VOID(write_whole_file_section(store->data_dir(), section, *patch));
        return json();
    }
    if (!has_patch) return store->read_section(section);
    return store->patch_section(section, *patch);
}

CommandResult quit(const CommandContext& ctx) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    if (ctx.shell) ctx.shell->request_exit(0);
    return json();
}

CommandResult startup(const CommandContext& ctx, std::optional<bool> enabled) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    if (!ctx.shell) return error_from_message("shell unavailable");
    shell::AutostartStore& entries = ctx.shell->autostart();
    if (enabled) {
        if (*enabled)
            FW_TRY_VOID(app::enable_autostart(entries, ctx.shell->executable_path()));
        else
            FW_TRY_VOID(app::disable_autostart(entries));
    }
    // Read back from the entries after a change, so the answer and the event to the windows carry
    // the state found there and not the one asked for.
    bool now = FW_TRY(app::autostart_enabled(entries));
    if (enabled) FW_TRY_VOID(ctx.shell->emit_all("startup", json(now)));
    return json(now);
}

CommandResult report(const CommandContext& ctx, const std::string& message) {
    // Without storage there is no folder to log to; the report is dropped and the command still
    // succeeds.
    if (auto store = ctx.get<storage::Storage>()) append_report(store->data_dir(), ctx.label, message);
    return json();
}

bool launched_from_autostart(const CommandContext& ctx) {
    return ctx.shell && app::has_autostart_flag(ctx.shell->arguments());
}

CommandResult snapshot(const CommandContext& ctx) {
    FW_TRY_VOID(app::ensure_main_window(ctx));
    auto api = ctx.get<api::ApiState>();
    if (!api) return error_from_message(kStateMissing);
    json state = api::session_snapshot(*api);  // the token already masked
    state["fromAutostart"] = launched_from_autostart(ctx);
    cursor_state(state, ctx);  // installed products, store install marks, pointer size
    return state;
}

}  // namespace fw::commands
