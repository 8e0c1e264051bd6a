// Start with the session: the launcher entry named after the package, whose
// command line starts this executable with "--from-autostart".
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "shell/autostart.h"

namespace fw::app {

inline constexpr const char* kAutostartName = "FernWick";
inline constexpr const char* kAutostartFlag = "--from-autostart";

// "<exe in double quotes> --from-autostart"
std::string autostart_command_line(const std::filesystem::path& executable);

Status enable_autostart(shell::AutostartStore& store, const std::filesystem::path& executable);
Status disable_autostart(shell::AutostartStore& store);
Result<bool> autostart_enabled(shell::AutostartStore& store);

// Rewrites the entry `name` as the quoted executable and the flag when it
// names this executable (surrounding quotes and ASCII letter case ignored)
// without the flag; leaves any other entry alone. A missing entry is fine.
Status repair_autostart_entry(shell::AutostartStore& store, const std::string& name,
                              const std::filesystem::path& executable);

// True when an argument after the program path is exactly "--from-autostart".
bool has_autostart_flag(std::span<const std::string> arguments);

}  // namespace fw::app
