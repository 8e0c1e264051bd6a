// Start with the session on Windows: string values of the current user's
// Run key, one per launcher name, holding the command line.
#pragma once

#include <memory>

#include "platform/registry.h"
#include "shell/autostart.h"

namespace fw::shell {

inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKeyAutostartStore final : public AutostartStore {
public:
    explicit RunKeyAutostartStore(std::shared_ptr<platform::Registry> registry) : registry_(std::move(registry)) {}

    Result<std::optional<std::string>> read(const std::string& name) override;
    Status write(const std::string& name, const std::string& command_line) override;
    Status remove(const std::string& name) override;

private:
    std::shared_ptr<platform::Registry> registry_;
};

}  // namespace fw::shell
