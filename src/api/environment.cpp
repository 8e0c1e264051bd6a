/*
 * Maps the spellings of an environment to the key local or prod, and a key to its server address
 * and session file. api_env_from_args walks the arguments in order and, when none decides, takes
 * the fallback, then prod. Values given after --env or --api-env and the fallback go through
 * parse_api_env, so an unknown name is an error and not a silent prod.
 */
#include "api/environment.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "api/text.h"

#ifndef FW_PROD_API_BASE
#define FW_PROD_API_BASE "https://api.fernwick.app/server-api/c"
#endif

namespace fw::api {

namespace {

// The size has to match the number of names: a spare slot would be empty text, and a blank name
// would then match it.
constexpr std::array<std::string_view, 10> kLocalNames = {"dev",  "test", "local",    "localhost", "本地",
                                                          "开发", "测试", "本地环境", "开发环境",  "测试环境"};
constexpr std::array<std::string_view, 10> kProdNames = {"prod", "online", "release",  "production", "线上",
                                                         "生产", "正式",   "线上环境", "生产环境",   "正式环境"};

// Changes A to Z alone, so the bytes of the Chinese names pass unchanged whatever the locale.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool contains(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Result<std::string> parse_api_env(std::string_view name) {
    std::string key = ascii_lower(trim_unicode_space(name));
    if (contains(kLocalNames, key)) return std::string("local");
    if (contains(kProdNames, key)) return std::string("prod");
    return error_from_message(kInvalidApiEnv);
}

Result<std::string> api_env_from_args(const std::vector<std::string>& args,
                                      const std::optional<std::string>& fallback) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // These words match exactly, case included: PROD by itself is passed over, while --env
        // PROD gives prod.
        if (arg == "prod" || arg == "--prod" || arg == "--prod-api") return std::string("prod");
        if (arg == "local" || arg == "--local" || arg == "--local-api") return std::string("local");
        // A flag at the end of the command line gives an empty name, which fails and does not fall
        // through to the fallback.
        if (arg == "--env" || arg == "--api-env")
            return parse_api_env(i + 1 < args.size() ? std::string_view(args[i + 1]) : std::string_view());
        for (std::string_view flag : {"--env=", "--api-env="}) {
            if (arg.starts_with(flag)) return parse_api_env(std::string_view(arg).substr(flag.size()));
        }
    }
    if (fallback && !trim_unicode_space(*fallback).empty()) return parse_api_env(*fallback);
    return parse_api_env("prod");
}

std::optional<std::string> api_env_fallback_from_environment() {
    const char* value = std::getenv("EMBER_QUORVANE_API_ENV");
    if (!value) return std::nullopt;
    std::string text(value);
    if (!is_valid_utf8(text) || trim_unicode_space(text).empty()) return std::nullopt;
    return text;
}

// Any key but local yields the prod entry, so pass a key that parse_api_env returned.
ApiEnvironment api_environment(std::string_view key) {
    if (key == "local")
        return {"local", "本地环境", "http://127.0.0.1:10001/server-api/c", "config/vossel-auth-local.json"};
    return {"prod", "生产环境", FW_PROD_API_BASE, "config/vossel-auth.json"};
}

}  // namespace fw::api
