// The application's version, as the build sets it (CMake's project version,
// handed to the compiler as FW_VERSION). No source file writes it out.
#pragma once

#include <string_view>

#ifndef FW_VERSION
#error "FW_VERSION is defined by the build from project(VERSION)"
#endif

namespace fw {
inline constexpr std::string_view kBuildVersion = FW_VERSION;
const char* app_version();
}  // namespace fw
