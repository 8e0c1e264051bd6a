// The shell's own commands (settings, quit, startup, report, snapshot; their
// bodies are declared in app/command_bodies.h) and the pieces they are made
// of: the whole-file settings sections and the report log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/command.h"
#include "core/json.h"
#include "core/result.h"

namespace fw::commands {

inline constexpr const char* kBadWholeFilePatch = "配置格式不正确";
inline constexpr const char* kStorageMissing = "配置存储尚未就绪";
inline constexpr const char* kStateMissing = "应用状态尚未就绪";

// "skin" and "stats" are whole files of their own rather than document sections.
bool is_whole_file_section(std::string_view section);
// D/config/vossel-<section>.json
std::filesystem::path whole_file_section_path(const std::filesystem::path& data_dir, std::string_view section);
// "stats" falls back to the earlier config/input-stats.json while its own file
// does not exist; a missing file reads as an empty object.
Result<json> read_whole_file_section(const std::filesystem::path& data_dir, std::string_view section);
// Replaces the whole file; the patch must be an object.
Status write_whole_file_section(const std::filesystem::path& data_dir, std::string_view section, const json& patch);

// --- the report log: D/logs/vossel-preview.log, one line per report:
// "<label>: <message>\n".
inline constexpr std::size_t kReportMaxChars = 1500;         // Unicode scalar values
inline constexpr std::uintmax_t kReportLogLimit = 1u << 20;  // bytes before the log is rotated
std::filesystem::path report_log_path(const std::filesystem::path& data_dir);

// The first `max_chars` scalar values of valid UTF-8 text.
std::string cut_to_chars(std::string_view text, std::size_t max_chars);

// The message as one line: CR and LF become the two characters "\r" and "\n",
// other line-breaking characters (the C0 controls but tab, DEL, U+0085, U+2028,
// U+2029) become "\u{XXXX}", so a page can never start a line of its own.
std::string one_line(std::string_view text);

// Appends one report line. Once the log has reached kReportLogLimit bytes it
// is renamed to vossel-preview.log.1 (replacing the previous one) and a fresh
// log is started, so the log takes at most about twice the limit. Every file
// error is swallowed: reporting never fails.
void append_report(const std::filesystem::path& data_dir, std::string_view label, std::string_view message);

// True when an argument after the program path is exactly "--from-autostart".
bool launched_from_autostart(const app::CommandContext& ctx);

}  // namespace fw::commands
