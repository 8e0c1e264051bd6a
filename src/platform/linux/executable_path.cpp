/*
 * Finds the running program's path through the Linux link /proc/self/exe, passing on the system's
 * message on failure.
 */
#include "platform/executable_path.h"

#include <filesystem>
#include <system_error>

namespace fw::platform {

Result<std::string> running_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return error_from_message(ec.message());
    return path.string();
}

}  // namespace fw::platform
