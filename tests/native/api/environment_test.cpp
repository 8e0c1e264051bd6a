/*
 * Checks how the program chooses between its local and production API settings. Arguments are
 * searched first, then a fallback text, and with neither the choice is prod. The resulting key,
 * "local" or "prod", selects a base address, a display name and a session file. The fallback comes
 * from an environment variable, which one test changes for the whole process and removes again at
 * its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/environment.h"

namespace fw::api {
namespace {

struct ArgsCase {
    std::vector<std::string> args;
    std::optional<std::string> fallback;
    std::string expected;  // "prod", "local" or "!" for the invalid-name error
};

TEST(ApiEnvFromArgs, FirstMatchingArgumentDecides) {
    // A matching argument beats the fallback, as in PRODUCTION over "local". A known flag with a
    // missing, empty or unknown value is an error, so "--api-env staging --local" does not go on
    // to --local. A blank fallback counts as none, but an unknown one fails.
    const std::vector<ArgsCase> cases = {
        {{}, std::nullopt, "prod"},
        {{"--from-autostart", "--api-env=Local"}, std::nullopt, "local"},
        {{"--prod", "--local"}, std::nullopt, "prod"},
        {{"--local-api", "prod"}, std::nullopt, "local"},
        {{"local"}, std::nullopt, "local"},
        {{"--env", "测试"}, std::nullopt, "local"},
        {{"--api-env", "PRODUCTION"}, "local", "prod"},
        {{"--env=Release"}, std::nullopt, "prod"},
        {{"--env"}, std::nullopt, "!"},
        {{"--api-env="}, std::nullopt, "!"},
        {{"--api-env", "staging", "--local"}, std::nullopt, "!"},
        {{"--from-autostart"}, " 测试环境 ", "local"},
        {{}, "  \t ", "prod"},
        {{}, "staging", "!"},
        {{"--envx", "local"}, std::nullopt, "local"},  // an unknown flag is skipped
    };
    for (const auto& c : cases) {
        auto got = api_env_from_args(c.args, c.fallback);
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        if (c.expected == "!") {
            ASSERT_FALSE(got) << shown;
            EXPECT_EQ(got.error(), "接口环境无效，请指定 --api-env local 或 --api-env prod") << shown;
        } else {
            ASSERT_TRUE(got) << shown << got.error();
            EXPECT_EQ(*got, c.expected) << shown;
        }
    }
}

TEST(ParseApiEnv, AcceptsEverySpellingAndTrimsUnicodeBlanks) {
    for (const char* name :
         {"dev", "TEST", "Local", "localhost", "本地", "开发", "测试", "本地环境", "开发环境", "\u3000测试环境\u00a0"})
        EXPECT_EQ(parse_api_env(name).value_or("?"), "local") << name;
    for (const char* name :
         {"prod", "Online", "release", "PRODUCTION", "线上", "生产", "正式", "线上环境", "生产环境", " 正式环境\n"})
        EXPECT_EQ(parse_api_env(name).value_or("?"), "prod") << name;
    // Blanks are trimmed at the ends only, so one inside a name makes it unknown.
    for (const char* name : {"staging", "", "prod env", "本 地"})
        EXPECT_FALSE(parse_api_env(name)) << name;
}

TEST(ApiEnvFallback, IgnoresBlankAndInvalidText) {
    ::unsetenv("EMBER_QUORVANE_API_ENV");
    EXPECT_FALSE(api_env_fallback_from_environment());
    ::setenv("EMBER_QUORVANE_API_ENV", "  ", 1);
    EXPECT_FALSE(api_env_fallback_from_environment());
    ::setenv("EMBER_QUORVANE_API_ENV", "\xff\xfe", 1);
    // These two bytes are not valid UTF-8, so the variable counts as unset.
    EXPECT_FALSE(api_env_fallback_from_environment());
    ::setenv("EMBER_QUORVANE_API_ENV", " 测试环境 ", 1);
    // The text comes back untrimmed; the argument table above shows the same text accepted as a
    // fallback.
    EXPECT_EQ(api_env_fallback_from_environment().value_or(""), " 测试环境 ");
    ::unsetenv("EMBER_QUORVANE_API_ENV");
}

TEST(ApiEnvironmentTable, LocalServerAndSessionFiles) {
    auto local = api_environment("local");
    EXPECT_EQ(local.base_url, "http://127.0.0.1:10001/server-api/c");
    EXPECT_EQ(local.name, "本地环境");
    EXPECT_EQ(local.session_file, "config/vossel-auth-local.json");
    auto prod = api_environment("prod");
    EXPECT_EQ(prod.name, "生产环境");
    EXPECT_EQ(prod.session_file, "config/vossel-auth.json");
    EXPECT_TRUE(prod.base_url.starts_with("https://"));
    EXPECT_TRUE(prod.base_url.ends_with("/server-api/c"));
}

}  // namespace
}  // namespace fw::api
