// init_api_state, the state object, session_snapshot and update_channel_url.
#include "api_fixture.h"

#include <cerrno>
#include <cstring>

#include "api/session_file.h"

namespace fw::api::test {
namespace {

// Opens the API state from various options and config folders and reads the result through
// copy_state. The session file decides whether a start is signed in: sealed and plain tokens are
// both restored, plain ones are then sealed on disk, and broken or unusable files give a null
// session without stopping the start. The live state keeps the real token, while session_snapshot
// returns a masked copy. Files are written before open(), because the session is loaded there.
class ApiStateTest : public ApiFixture {};

json account(int id) { return {{"subAccountId", id}, {"nickname", "n"}, {"points", 3}}; }

TEST_F(ApiStateTest, InitialStateObject) {
    auto opts = options({"--from-autostart"});
    // With no base address and no environment argument, env_fallback chooses the environment, and
    // the address and names checked below follow from it.
    opts.base_url.reset();
    opts.env_fallback = "local";
    auto api = open(opts);
    json state = api->copy_state();
    std::vector<std::string> keys;
    for (const auto& [k, v] : state.items())
        keys.push_back(k);
    // The json type keeps object keys sorted, so this list is alphabetical. A new member of the
    // state has to be added here in its sorted place.
    EXPECT_EQ(keys, (std::vector<std::string>{"appName", "authConfig", "cursorBaseSize", "cursorSize", "marketing",
                                              "paths", "ready", "session", "sessionRefreshing", "store", "version"}));
    EXPECT_EQ(state["appName"], "蕨芯小屋");
    EXPECT_EQ(state["authConfig"], (json{{"apiBaseUrl", "http://127.0.0.1:10001/server-api/c"},
                                         {"apiEnvKey", "local"},
                                         {"apiEnvName", "本地环境"},
                                         {"productCode", "fernWick"},
                                         {"productName", "蕨芯随行授权"}}));
    EXPECT_TRUE(state["session"].is_null());
    EXPECT_EQ(state["store"], (json{{"busy", false}, {"error", ""}}));
    EXPECT_EQ(state["cursorSize"], (json{{"level", 1}, {"available", false}}));
    EXPECT_EQ(state["cursorBaseSize"], 32);
    EXPECT_EQ(state["marketing"], json::object());
    EXPECT_EQ(state["paths"]["productsDir"], (data_dir / "data" / "products").string());
    EXPECT_EQ(state["paths"]["configDir"], (data_dir / "config").string());
    EXPECT_EQ(api->session_file(), data_dir / "config" / "vossel-auth-local.json");
}

TEST_F(ApiStateTest, InvalidEnvironmentEndsStartUp) {
    // --env comes without its value. init_api_state is called directly so that its error can be
    // read.
    auto got = init_api_state(data_dir, options({"--env"}));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kInvalidApiEnv);
}

// A session file that cannot be read gives a start signed out and one
// report line; a folder in its place is refused by the system itself.
TEST_F(ApiStateTest, AnUnreadableSessionFileStartsSignedOut) {
    const auto file = data_dir / "config" / "vossel-auth-local.json";
    // The null text stands for the folder case: a directory takes the file's place, and reading it
    // fails with EISDIR. The other two rows are broken JSON and valid JSON that is not an object,
    // which share one reason.
    const std::pair<const char*, std::string> cases[] = {{"{not json", "配置文件损坏：" + file.string()},
                                                         {"[]", "配置文件损坏：" + file.string()},
                                                         {nullptr, std::strerror(EISDIR)}};
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text ? text : "folder");
        // Clears the previous case first, since a folder cannot be created where a file already
        // stands.
        std::filesystem::remove_all(data_dir / "config");
        if (text)
            write_bytes(file, text);
        else
            std::filesystem::create_directories(file);
        std::vector<std::string> lines;
        auto opts = options();
        opts.report = [&lines](const std::string& line) { lines.push_back(line); };
        auto api = open(opts);
        ASSERT_TRUE(api);
        EXPECT_TRUE(api->copy_state()["session"].is_null());
        // Comparing the whole list also proves that the problem is reported once and not again by
        // a later step.
        EXPECT_EQ(lines, std::vector<std::string>{kSessionUnreadable + reason});
        // Start-up must not overwrite a damaged file with an empty session.
        if (text) EXPECT_EQ(read_bytes(file), text);
    }
}

TEST_F(ApiStateTest, RestoresASealedSessionAndTheSnapshotMasksTheToken) {
    auto secret = platform::make_user_secret(key_file);
    ASSERT_TRUE(write_session_file(data_dir / "config" / "vossel-auth-local.json", "tok-secret", account(42), *secret));
    auto api = open();
    json live = api->copy_state();
    EXPECT_EQ(live["session"]["token"], "tok-secret");
    EXPECT_EQ(live["session"]["summaryText"], "当前积分：3");
    json shown = session_snapshot(*api);
    EXPECT_EQ(shown["session"]["token"], "session-42");
    // Searching the whole text catches the token in any member, not just in session.token.
    EXPECT_EQ(shown.dump().find("tok-secret"), std::string::npos);
    // Masking works on a copy. If it touched the live state, later requests would send the
    // placeholder as their token.
    EXPECT_EQ(api->copy_state()["session"]["token"], "tok-secret");
}

TEST_F(ApiStateTest, SnapshotPlaceholderUsesTheIdsJsonText) {
    auto secret = platform::make_user_secret(key_file);
    auto path = data_dir / "config" / "vossel-auth-local.json";
    // The placeholder is "session-" followed by the id as JSON: a missing id reads as null, and a
    // text id keeps its quotes, so a7 gives session-"a7".
    const std::pair<json, std::string> cases[] = {
        {json{{"nickname", "n"}}, "session-null"},
        {json{{"subAccountId", "a7"}}, "session-\"a7\""},
        {json{{"subAccountId", 42}}, "session-42"},
    };
    for (const auto& [user, expected] : cases) {
        ASSERT_TRUE(write_session_file(path, "tok", user, *secret));
        auto api = open();
        EXPECT_EQ(session_snapshot(*api)["session"]["token"], expected);
    }
}

TEST_F(ApiStateTest, UnusableSessionsReadAsNone) {
    auto path = data_dir / "config" / "vossel-auth-local.json";
    // In order: an empty token, no user, a user that is not an object, a token that is a number,
    // two sealed tokens that cannot be opened, and an empty object. A usable session needs both a
    // non-empty token and a user object.
    const char* files[] = {
        R"({"token":"","user":{"subAccountId":1}})",
        R"({"token":"abc"})",
        R"({"token":"abc","user":[1]})",
        R"({"token":5,"user":{"subAccountId":1}})",
        R"({"token":{"scheme":"secretbox","sealed":"AAAA"},"user":{"subAccountId":1}})",
        R"({"token":{"scheme":"dpapi","sealed":"AAAA"},"user":{"subAccountId":1}})",
        R"({})",
    };
    for (const char* text : files) {
        write_bytes(path, text);
        auto api = open();
        ASSERT_TRUE(api) << text;
        EXPECT_TRUE(api->copy_state()["session"].is_null()) << text;
    }
}

TEST_F(ApiStateTest, SealedWithAnotherKeyReadsAsNoSession) {
    // The file itself is well formed, but the fixture's own key cannot open its token. That counts
    // as being signed out and not as a failed start.
    auto other = platform::make_user_secret(root / "other.key");
    ASSERT_TRUE(write_session_file(data_dir / "config" / "vossel-auth-local.json", "tok", account(1), *other));
    auto api = open();
    EXPECT_TRUE(api->copy_state()["session"].is_null());
}

TEST_F(ApiStateTest, ProdReadsTheLegacyFileAndSealsBothFiles) {
    // The production file does not exist yet, so the session can only come from this older one,
    // whose token is plain text.
    write_bytes(data_dir / "config" / "auth_session.json",
                R"({"token":"legacy-plain-token","user":{"subAccountId":9,"nickname":"旧"}})");
    auto opts = options({"--prod"});
    auto api = open(opts);
    EXPECT_EQ(api->copy_state()["session"]["token"], "legacy-plain-token");
    EXPECT_EQ(api->copy_state()["session"]["displayName"], "旧");
    // The start writes the new file and rewrites the old one, so the plain token is left in
    // neither. Only the token is sealed: the user's data stays readable, as the id shows.
    for (const char* name : {"vossel-auth.json", "auth_session.json"}) {
        std::string bytes = read_bytes(data_dir / "config" / name);
        EXPECT_EQ(bytes.find("legacy-plain-token"), std::string::npos) << name << ": " << bytes;
        EXPECT_NE(bytes.find("\"subAccountId\":9"), std::string::npos) << name;
    }
    // the next start reads the sealed file
    auto again = open(opts);
    EXPECT_EQ(again->copy_state()["session"]["token"], "legacy-plain-token");
}

TEST_F(ApiStateTest, LocalNeverReadsTheLegacyFile) {
    // The content would be usable under --prod, but the fixture's default options open the local
    // environment.
    write_bytes(data_dir / "config" / "auth_session.json", R"({"token":"t","user":{"subAccountId":9}})");
    auto api = open();
    EXPECT_TRUE(api->copy_state()["session"].is_null());
}

TEST_F(ApiStateTest, PlainTokenInTheEnvironmentFileIsSealedAtStartUp) {
    auto path = data_dir / "config" / "vossel-auth-local.json";
    write_bytes(path, R"({"token":"plain-from-an-import","user":{"subAccountId":3}})");
    auto api = open();
    EXPECT_EQ(api->copy_state()["session"]["token"], "plain-from-an-import");
    std::string bytes = read_bytes(path);
    EXPECT_EQ(bytes.find("plain-from-an-import"), std::string::npos) << bytes;
    // Reading the file back with the same key proves that sealing kept the token's value, and that
    // the file no longer counts as holding a plain one.
    auto reread = read_session_file(path, *platform::make_user_secret(key_file));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->token, "plain-from-an-import");
    EXPECT_FALSE(reread->plain_token);
}

TEST_F(ApiStateTest, UpdateChannelUrlResolvesAgainstTheBase) {
    auto opts = options();
    opts.base_url.reset();
    auto api = open(opts);
    // The base ends in /server-api/c. Its last segment, c, gives way to data/0.0.29/, as in
    // ordinary relative URL resolution.
    EXPECT_EQ(update_channel_url(*api, "0.0.29").value_or("?"), "http://127.0.0.1:10001/server-api/data/0.0.29/");
    auto bad = options();
    // A malformed base does not stop open(). The failure shows up when an address is resolved
    // against it.
    bad.base_url = "not a url";
    auto broken = open(bad);
    EXPECT_FALSE(update_channel_url(*broken, "0.0.29"));
}

}  // namespace
}  // namespace fw::api::test
