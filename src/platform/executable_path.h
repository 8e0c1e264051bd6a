// The file system path of the running program's executable.
#pragma once

#include <string>

#include "core/result.h"

namespace fw::platform {

Result<std::string> running_executable_path();

}  // namespace fw::platform
