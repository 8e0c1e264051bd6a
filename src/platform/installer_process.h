// What the updater asks of the system to hand over to an installer: a new
// file, created exclusively in the temporary folder and holding the installer,
// and a process started from it that the program does not wait for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::platform {

// Creates a new file named prefix + six random letters and digits + suffix in
// the system's temporary folder (never opening an existing one), writes the
// bytes, closes it, and answers its path. The file is removed on any failure.
// The file is made executable for its owner where the system needs that.
Result<std::string> write_new_temp_file(std::string_view prefix, std::string_view suffix, std::string_view bytes);

// Starts the program with the arguments and does not wait for it.
Status start_detached(const std::string& program, const std::vector<std::string>& args);

// Removes a file; errors are ignored.
void remove_file_quietly(const std::string& path);

}  // namespace fw::platform
