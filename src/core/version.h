#pragma once

namespace fw {
// The application's version, as the build sets it (CMake's project version).
const char* app_version();
}
