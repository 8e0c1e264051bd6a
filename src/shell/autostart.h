// Start with the user's session: named launcher entries holding a command
// line. On Windows these are the values of the current user's Run key; on
// Linux, XDG autostart entries (~/.config/autostart/<name>.desktop, whose
// Exec line is the command line).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace fw::shell {

class AutostartStore {
public:
    virtual ~AutostartStore() = default;
    // The stored command line; nothing when there is no entry of that name.
    virtual Result<std::optional<std::string>> read(const std::string& name) = 0;
    virtual Status write(const std::string& name, const std::string& command_line) = 0;
    // Removing a missing entry is no error.
    virtual Status remove(const std::string& name) = 0;
};

// XDG autostart entries in `folder` (normally $XDG_CONFIG_HOME/autostart).
class XdgAutostartStore final : public AutostartStore {
public:
    explicit XdgAutostartStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static std::filesystem::path default_folder();

    Result<std::optional<std::string>> read(const std::string& name) override;
    Status write(const std::string& name, const std::string& command_line) override;
    Status remove(const std::string& name) override;

    std::filesystem::path entry_path(const std::string& name) const { return folder_ / (name + ".desktop"); }

private:
    std::filesystem::path folder_;
};

}  // namespace fw::shell
