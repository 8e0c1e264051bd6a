#include "core/version.h"

namespace fw {
const char* app_version() { return FW_VERSION; }
}  // namespace fw
