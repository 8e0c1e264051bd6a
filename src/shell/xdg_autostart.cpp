/*
 * Stores each launcher as a small desktop entry file and parses it back into its command line.
 * Writing escapes the values, fills a temporary file and renames it over the target, so a reader
 * meets either the old entry or the complete new one. Reading undoes the escaping and answers
 * nothing when the entry is absent, hidden or without an Exec line. Removing an absent entry
 * succeeds.
 */
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/bounded_json.h"
#include "core/posix_io.h"
#include "shell/autostart.h"

namespace fw::shell {

namespace {

// A launcher entry is a few lines.
constexpr std::size_t kMaxEntryBytes = 1u << 20;

// A raw line break would end the value and start a new key, so it is written as two characters.
// Backslashes are doubled to keep the two cases apart: a backslash followed by the letter n
// becomes `\\n`, which reads back as those same two characters and not as a line break.
std::string escape_value(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Reverses escape_value and also accepts `\s` for a space. An unknown pair such as `\x` keeps its
// backslash, and a single backslash at the very end is kept too.
std::string unescape_value(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += c;
        }
    }
    return out;
}

std::string error_text(const std::filesystem::path& path, const std::error_code& ec) {
    return path.string() + ": " + ec.message();
}

}  // namespace

std::filesystem::path XdgAutostartStore::default_folder() {
    // An empty variable counts as unset. With HOME unset or empty as well, the result is
    // /.config/autostart.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config" / "autostart";
}

Result<std::optional<std::string>> XdgAutostartStore::read(const std::string& name) {
    auto path = entry_path(name);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // An entry that cannot be examined, for example below a folder without search permission,
        // is an error and not an absent entry.
        if (ec && ec != std::errc::no_such_file_or_directory) return error_from_message(error_text(path, ec));
        return std::optional<std::string>{};
    }
    // Read at every start: a FIFO or a device in the entry's place is
    // refused rather than waited on.
    auto text = core::read_regular_file(path, kMaxEntryBytes);
    if (!text) {
        const auto& failure = text.error();
        // Only these two problems carry an errno value to put into words. Missing can still occur
        // here when the file disappears after the check above.
        if (failure.problem == core::FileProblem::System || failure.problem == core::FileProblem::Missing)
            return error_from_message(path.string() + ": " + core::errno_text(failure.error));
        return error_from_message(path.string() + ": 不是普通文件或过大");
    }
    std::istringstream in(*text);
    std::string line, section;
    std::optional<std::string> exec;
    bool hidden = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            section = line;
            continue;
        }
        // Other groups may have an Exec of their own, which must not replace the launcher's.
        if (section != "[Desktop Entry]") continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Splits at the first equals sign only: `Exec=app --mode=x` gives the key `Exec` and the
        // value `app --mode=x`.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        if (key == "Exec")
            exec = unescape_value(value);
        else if (key == "Hidden" && value == "true")
            hidden = true;
    }
    // Tested after the loop, so Hidden wins whether it stands before or after Exec.
    if (hidden) return std::optional<std::string>{};
    return exec;
}

Status XdgAutostartStore::write(const std::string& name, const std::string& command_line) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return error_from_message(error_text(folder_, ec));
    auto path = entry_path(name);
    // Lies in the target's folder, so the rename stays within one file system, and does not end in
    // .desktop, so a leftover is not taken for an entry.
    auto temp = folder_ / ("." + name + ".desktop.tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return error_from_message(temp.string() + ": " + core::errno_text(errno));
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << escape_value(name) << "\n"
            << "Exec=" << escape_value(command_line) << "\n"
            << "Terminal=false\n"
            << "X-GNOME-Autostart-enabled=true\n";
        // Pushes the buffered text out now, so that a full disk shows in the stream's state before
        // the old entry is replaced.
        out.flush();
        if (!out) return error_from_message(temp.string() + ": " + core::errno_text(errno));
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return error_from_message(error_text(path, ec));
    }
    return {};
}

Status XdgAutostartStore::remove(const std::string& name) {
    auto path = entry_path(name);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return error_from_message(error_text(path, ec));
    return {};
}

}  // namespace fw::shell
