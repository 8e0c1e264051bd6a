// The file-name check and UTF-8 test of core, under the cursor service's names.
#pragma once

#include "core/file_name.h"
#include "core/utf8.h"

namespace fw::services::cursor {

using core::check_file_name;
using core::is_valid_utf8;
using core::is_windows_device_name;
using core::kInvalidFileName;

}  // namespace fw::services::cursor
