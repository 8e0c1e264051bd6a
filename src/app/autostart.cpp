/*
 * Writes, removes, checks and repairs the launcher entry through the store it is given, and
 * recognises the flag that entry passes back at start. Enabling and repairing build the command
 * line the same way, so a repaired entry equals a freshly enabled one.
 */
#include "app/autostart.h"

namespace fw::app {

namespace {
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
}  // namespace

std::string autostart_command_line(const std::filesystem::path& executable) {
    return "\"" + executable.string() + "\" " + kAutostartFlag;
}

Status enable_autostart(shell::AutostartStore& store, const std::filesystem::path& executable) {
    return store.write(kAutostartName, autostart_command_line(executable));
}

Status disable_autostart(shell::AutostartStore& store) { return store.remove(kAutostartName); }

Result<bool> autostart_enabled(shell::AutostartStore& store) {
    auto value = FW_TRY(store.read(kAutostartName));
    return value.has_value();
}

Status repair_autostart_entry(shell::AutostartStore& store, const std::string& name,
                              const std::filesystem::path& executable) {
    auto value = FW_TRY(store.read(name));
    if (!value) return {};
    std::string_view stored = *value;
    // Stripping the quotes leaves a bare path to compare. An entry that already has the flag still
    // ends in that text, so it fails the comparison below and is not written again.
    while (!stored.empty() && stored.front() == '"')
        stored.remove_prefix(1);
    while (!stored.empty() && stored.back() == '"')
        stored.remove_suffix(1);
    if (!same_ignoring_ascii_case(stored, executable.string())) return {};
    return store.write(name, autostart_command_line(executable));
}

bool has_autostart_flag(std::span<const std::string> arguments) {
    // Index 0 is the program path, so the search starts at 1; an empty list gives false.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == kAutostartFlag) return true;
    return false;
}

}  // namespace fw::app
