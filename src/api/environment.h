// Which of the maker's API servers the process talks to: chosen once at
// start-up from the command line, else from EMBER_QUORVANE_API_ENV, else prod.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace fw::api {

inline constexpr const char* kInvalidApiEnv = "接口环境无效，请指定 --api-env local 或 --api-env prod";

struct ApiEnvironment {
    std::string key;           // "prod" or "local"
    std::string name;          // shown to the user
    std::string base_url;      // no trailing slash
    std::string session_file;  // relative to the data directory
};

// "prod" or "local" for a name in any of its spellings, else the error above.
Result<std::string> parse_api_env(std::string_view name);

// The first argument that names an environment decides; without one the
// fallback (when not blank) or "prod".
Result<std::string> api_env_from_args(const std::vector<std::string>& args, const std::optional<std::string>& fallback);

// EMBER_QUORVANE_API_ENV when set, valid UTF-8 and not blank.
std::optional<std::string> api_env_fallback_from_environment();

// The table entry for "prod" or "local".
ApiEnvironment api_environment(std::string_view key);

}  // namespace fw::api
